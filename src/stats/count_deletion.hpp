#pragma once
// What the settings save asks of the statistics store when the user switches
// a counting off. Both operations log their own outcome and report nothing.

namespace zarvo::stats {

class CountDeletion {
 public:
  virtual ~CountDeletion() = default;
  // Clears the word counts in memory and removes word_counts.json.
  virtual void delete_word_counts() = 0;
  // Clears the target-program counts in memory and removes ziele.json.
  virtual void delete_target_counts() = 0;
};

}  // namespace zarvo::stats
