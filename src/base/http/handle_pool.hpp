#pragma once
// Idle libcurl easy handles of one client. A handle keeps its open
// connections between requests, so taking one from the pool reuses them;
// each running request has a handle of its own.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo::http {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// How often libcurl's connection upkeep (on HTTP/2 a PING frame) may run on
// the handle's connections.
void set_upkeep_interval(CURL* handle, std::chrono::milliseconds interval);

class HandlePool {
 public:
  HandlePool() = default;
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;

  // A handle with libcurl's default options; null when libcurl cannot make one.
  EasyHandle take();
  // Keeps the handle, and with it its connections, for a later request.
  void give_back(EasyHandle handle);
  // Runs the connection upkeep of every idle handle: the pings that keep
  // their connections alive while no request uses them.
  void upkeep(std::chrono::milliseconds interval);

 private:
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
};

}  // namespace zarvo::http
