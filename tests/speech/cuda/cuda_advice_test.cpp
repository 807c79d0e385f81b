// The advice whether the graphics card carries the chosen model.

#include <gtest/gtest.h>

#include "speech/cuda/cuda_advice.hpp"

namespace zarvo::speech::cuda {
namespace {

// Runs cuda_advice over a table of cards and memory needs and compares the whole answer, flags and
// German text included. A row turns into an optional GpuInfo, and the rows are arranged around the
// borders between the rules: no card, unclear capability, capability below 5, too little free
// memory, and good enough.
struct AdviceCase {
  std::string name;
  // An absent value differs from "none": the card was found, but its capability is not known.
  std::optional<std::string> capability;  // "none" for no card at all
  std::uint64_t free_vram_mb;
  std::uint64_t need_mb;
  CudaAdvice expected;
};

void PrintTo(const AdviceCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kCard = "NVIDIA GeForce RTX 3060";

// Takes the number as it should be printed, which is why the row with "3.0" passes "3".
std::string capability_reason(const std::string& capability) {
  return "Die Karte hat Rechenfähigkeit " + capability +
         ". Zarvo Dedev braucht mindestens 5 — CUDA 12 unterstützt ältere Karten nicht mehr.";
}

class Advice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(Advice, FollowsTheFirstRuleThatApplies) {
  const auto& c = GetParam();
  std::optional<hardware::GpuInfo> gpu;
  // Free memory and capability vary between rows; the other card facts stay fixed.
  if (c.capability != "none") gpu = hardware::GpuInfo{kCard, "580.1", 12288, c.free_vram_mb, c.capability};
  EXPECT_EQ(cuda_advice(gpu, c.need_mb), c.expected);
}

// The order of the rules shows in "3.7" with 24000 MB free: the capability decides, and the memory
// is not mentioned. "12.0" guards against comparing text, where it would sort before "5". The
// memory limit is inclusive: 700 free for 700 needed passes, 699 does not.
INSTANTIATE_TEST_SUITE_P(
    Cards, Advice,
    ::testing::Values(
        AdviceCase{"no_card", "none", 0, 700, {false, false, std::nullopt, "Es wurde keine NVIDIA-Karte gefunden."}},
        AdviceCase{"capability_unknown",
                   std::nullopt,
                   8000,
                   700,
                   {true, false, kCard, "Die Rechenfähigkeit der Karte liess sich nicht feststellen."}},
        AdviceCase{"capability_unreadable",
                   "8.6x",
                   8000,
                   700,
                   {true, false, kCard, "Die Rechenfähigkeit der Karte liess sich nicht feststellen."}},
        AdviceCase{
            "old_card_with_plenty_of_memory", "3.7", 24000, 700, {false, false, kCard, capability_reason("3.7")}},
        AdviceCase{
            "whole_capability_prints_without_a_point", "3.0", 8000, 700, {false, false, kCard, capability_reason("3")}},
        AdviceCase{"exactly_the_minimum", "5.0", 8000, 700, {true, true, kCard, std::nullopt}},
        AdviceCase{"pascal_runs_on_cuda_12", "6.1", 8000, 700, {true, true, kCard, std::nullopt}},
        AdviceCase{"twelve_is_compared_as_a_number", "12.0", 8000, 1700, {true, true, kCard, std::nullopt}},
        AdviceCase{"one_megabyte_short",
                   "8.6",
                   699,
                   700,
                   {true, false, kCard,
                    "Es sind 699 MB Grafikspeicher frei, das Modell braucht etwa 700 MB. Mit einer kleineren "
                    "Genauigkeitsstufe passt es."}},
        AdviceCase{"exactly_enough", "8.6", 700, 700, {true, true, kCard, std::nullopt}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zarvo::speech::cuda
