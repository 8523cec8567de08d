/*
 * Runs a Python web server as a child process for the life of one object and exchanges data with
 * it through files in a folder beside the served root. The port and the request log come back that
 * way, and planned faults go out as appended lines. The constructor waits for the port, so the URL
 * is ready once it returns; the destructor ends the child and reaps it.
 */
#include "fetch/station_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"

extern char** environ;

namespace quellan::test {
namespace fs = std::filesystem;

namespace {

// The runs the tests start reach the server directly, never through a proxy.
void SwitchOffProxies() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    unsetenv(name);
  }
  // The environment belongs to the whole test process, so the setting outlives the object and
  // passes to children that inherit it.
  setenv("NO_PROXY", "*", 1);
  setenv("no_proxy", "*", 1);
}

}  // namespace

StationServer::StationServer(fs::path root) {
  SwitchOffProxies();
  // A root of /tmp/t/files gives /tmp/t/server-files, a sibling, so the log and the fault list
  // stay out of the served tree.
  folder_ = root.parent_path() / ("server-" + root.filename().string());
  fs::create_directories(folder_);
  faults_ = folder_ / "faults.txt";
  log_ = folder_ / "requests.jsonl";
  const fs::path port_file = folder_ / "port";
  std::vector<std::string> words = {"/usr/bin/python3", QUELLAN_STATION_SERVER, root.string(), port_file.string(),
                                    log_.string(), faults_.string()};
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must stay alive and unchanged until the
  // spawn call has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The server's own messages (the HDF5 library's among them) go to a file of its folder.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string messages = (folder_ / "server.log").string();
  posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start the test server");
  // Waits at most 300 * 20 ms, about 6 seconds, and goes on as soon as the file appears.
  for (int i = 0; i < 300 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string port = ReadText(port_file);
  if (port.empty()) throw std::runtime_error("the test server did not start");
  url_ = "http://127.0.0.1:" + port;
}

StationServer::~StationServer() {
  // The id stays -1 until a spawn succeeds, and kill with -1 would signal every process the user
  // may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::vector<ServedRequest> StationServer::TakeRequests() {
  const std::string text = ReadText(log_);
  std::vector<ServedRequest> requests;
  // substr throws when the start lies past the end, so the offset is capped at the text's size.
  for (const std::string& line : SplitLines(text.substr(std::min(log_read_, text.size())))) {
    const nlohmann::json j = nlohmann::json::parse(line);
    requests.push_back({j["method"], j["path"], j["query"], j["status"], j["bytes"], j["range"]});
  }
  // Taken from the text just parsed, not from the file's present size, so a line logged meanwhile
  // is left for the next call.
  log_read_ = text.size();
  return requests;
}

void StationServer::FailNext(const std::string& path, int status, int count) {
  // The temporary stream closes at the end of the statement, so the line is written out before the
  // caller can send its next request.
  std::ofstream(faults_, std::ios::app) << path << ' ' << status << ' ' << count << '\n';
}

void StationServer::CutAfter(const std::string& path, int bytes, bool once) {
  std::ofstream(faults_, std::ios::app) << path << (once ? " cutonce " : " cut ") << bytes << '\n';
}

// Removing a file that does not exist is no error, so this also works when no fault was set.
void StationServer::ClearFaults() { fs::remove(faults_); }

void Serve(const fs::path& root, const std::string& relative, const fs::path& source) {
  fs::create_directories((root / relative).parent_path());
  fs::copy_file(source, root / relative, fs::copy_options::overwrite_existing);
}

void ServeText(const fs::path& root, const std::string& relative, const std::string& text) {
  fs::create_directories((root / relative).parent_path());
  WriteText(root / relative, text);
}

}  // namespace quellan::test
