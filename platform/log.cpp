/*
 * Sends log lines to stderr, an optional file, an optional listener and a capped list in memory.
 * The public writers all end in writeLine, which stamps the line from the installed clock before
 * handing it on. openFile closes the old file before trying the new one, so a failure leaves
 * logging without a file.
 */
#include "platform/log.h"

#include "platform/main_thread.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/files.h"

namespace mp {
namespace {

struct LogState {
  std::vector<LogLine> lines;
  bool toStderr = true;
  std::shared_ptr<spdlog::logger> file;
  std::function<void(const LogLine&)> listener;
  std::function<LogClock()> clock;
};

LogState& state() {
  static LogState s;
  return s;
}

// Lines kept in memory are capped so that a long soak cannot grow without bound; the oldest half
// goes when the cap is reached.
constexpr size_t kMaxCaptured = 200000;

}  // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) { writeLine(level, text, false); }
void Log::machine(LogLevel level, std::string_view text) { writeLine(level, text, true); }

void Log::writeLine(LogLevel level, std::string_view text, bool machine) {
  // A call from another thread is counted as a fault, but the line is still written.
  MainThread::check();
  LogState& s = state();
  LogLine line{level, std::string(text)};
  line.machine = machine;
  // Without a clock the frame and times stay 0.
  if (s.clock) {
    LogClock c = s.clock();
    line.frame = c.frame;
    line.time = c.time;
    line.realTime = c.realTime;
  }
  if (s.toStderr) {
    std::fprintf(stderr, "%s: %s\n", logLevelName(level).data(), line.text.c_str());
  }
  if (s.file) {
    auto lvl = level == LogLevel::Info      ? spdlog::level::info
               : level == LogLevel::Warning ? spdlog::level::warn
                                            : spdlog::level::err;
    // The text goes in as an argument, so braces in it are not read as format fields.
    s.file->log(lvl, "{}", line.text);
  }
  if (s.listener) s.listener(line);
  // At 200000 lines the oldest 100000 go, then the new one makes 100001.
  if (s.lines.size() >= kMaxCaptured) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxCaptured / 2);
  // Moved last, since the outputs above still read the line.
  s.lines.push_back(std::move(line));
}

const std::vector<LogLine>& Log::captured() { return state().lines; }
void Log::clearCapture() { state().lines.clear(); }
void Log::setStderr(bool on) { state().toStderr = on; }
void Log::setListener(std::function<void(const LogLine&)> listener) { state().listener = std::move(listener); }
void Log::setClock(std::function<LogClock()> clock) { state().clock = std::move(clock); }

bool Log::openFile(const std::string& path) {
  LogState& s = state();
  if (s.file) {
    s.file->flush();
    spdlog::drop(s.file->name());
    s.file.reset();
  }
  if (path.empty()) return true;
  // The sink opens the file as it finds it: a FIFO there would block the game at the first line.
  std::string why;
  // This also creates a missing file; the descriptor is closed again because the sink opens the
  // path itself.
  int fd = Files::openAppend(path, why);
  if (fd < 0) return false;
  ::close(fd);
  try {
    // False keeps what the file already holds.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
    s.file = std::make_shared<spdlog::logger>("motorpool-file", sink);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l: %v");
    // Info is the lowest level used here, so every line is flushed as it is written.
    s.file->flush_on(spdlog::level::info);
    return true;
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
}

}  // namespace mp
