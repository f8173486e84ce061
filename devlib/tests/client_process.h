// Client processes of the device tests: the exchange client (exchange_client.cpp) started
// with its own report time limit, fed lines on its standard input and read line by line.
#pragma once

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace kv::devlib::testing {

struct Client {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output
  int input = -1;   // the write end of its standard input
};

// Starts the exchange client with `args`; `timeoutMs`, when given, is its report time limit
// (else the default, whatever this process has set). Each "NAME=value" of `settings`
// replaces that variable of this process's environment.
inline Client Spawn(std::vector<std::string> args, const char* timeoutMs = nullptr,
                    std::vector<std::string> settings = {}) {
  args.insert(args.begin(), KV_EXCHANGE_CLIENT_PATH);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], in[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (timeoutMs != nullptr) settings.push_back(std::string("KV520_REPORT_TIMEOUT_MS=") + timeoutMs);
  std::vector<std::string> environment = settings;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* equals = std::strchr(*e, '=');
    const size_t name = equals == nullptr ? std::strlen(*e) : static_cast<size_t>(equals - *e) + 1;
    const bool replaced = std::any_of(settings.begin(), settings.end(),
                                      [&](const std::string& s) { return s.compare(0, name, *e, name) == 0; });
    if (!replaced && std::strncmp(*e, "KV520_REPORT_TIMEOUT_MS=", 24) != 0) environment.push_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  Client client;
  EXPECT_EQ(posix_spawn(&client.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(in[0]);
  client.output = out[0];
  client.input = in[1];
  return client;
}

// Lets a client waiting at a "G" step go on.
inline void Go(const Client& client) { EXPECT_EQ(::write(client.input, "\n", 1), 1); }

// Reads the client's output up to its next line.
inline std::string NextLine(const Client& client) {
  std::string line;
  char c;
  while (::read(client.output, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Reads the client's output to its end.
inline std::string AllOutput(const Client& client) {
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(client.output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Waits for the client's end; its wait status.
inline int Wait(Client& client) {
  if (client.input >= 0) ::close(client.input);
  client.input = -1;
  int status = 0;
  EXPECT_EQ(waitpid(client.pid, &status, 0), client.pid);
  ::close(client.output);
  return status;
}

}  // namespace kv::devlib::testing
