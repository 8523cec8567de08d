#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace quellan {
namespace {

// Complete records are written in blocks of this size: a few system calls for a
// file of hundreds of megabytes, and little to lose on an interrupt.
constexpr size_t kBlockSize = size_t{1} << 20;

// Records of at least this size are taken by WriteRecord without a copy; smaller
// ones are copied, which keeps the pieces of a block few.
constexpr size_t kTakenRecordSize = size_t{4} << 10;

// A file's blocks are allocated this far ahead of its writes, beyond its end,
// which the file's size does not show. Writing into allocated blocks spares the
// file system its per-block bookkeeping of delayed allocation: 1.44 GB written in
// 1 MiB blocks took 0.155 s against 0.232 s here. What is left beyond the end
// when the file is closed or cut back is given back.
constexpr int64_t kReserveAhead = int64_t{8} << 20;

// Pieces handed to one writev.
constexpr size_t kPiecesPerCall = 256;

std::string SystemReason(int error) { return std::strerror(error); }

// The open output files as the interrupt handler sees them. The handler may only
// use async-signal-safe calls, so each slot holds plain copies: the descriptor,
// the bytes and records in the file, and the name.
constexpr int kSlots = 64;
constexpr size_t kSlotNameSize = 256;
struct Slot {
  std::atomic<int> fd{-1};  // -1 free, -2 being filled
  std::atomic<int64_t> written_bytes{0};
  std::atomic<long> written_records{0};
  char name[kSlotNameSize] = {};
};
Slot g_slots[kSlots];

void CopyName(char (&to)[kSlotNameSize], const std::string& name) {
  // Shown on a terminal by the handler, which cannot escape: escaped here.
  const std::string shown = Printable(name);
  const size_t size = std::min(shown.size(), kSlotNameSize - 1);
  std::memcpy(to, shown.data(), size);
  to[size] = '\0';
}

int TakeSlot(int fd, const std::string& name) {
  for (int i = 0; i < kSlots; ++i) {
    int free_fd = -1;
    if (!g_slots[i].fd.compare_exchange_strong(free_fd, -2)) continue;
    CopyName(g_slots[i].name, name);
    g_slots[i].written_bytes = 0;
    g_slots[i].written_records = 0;
    g_slots[i].fd.store(fd);
    return i;
  }
  return -1;  // more files open than slots: this one is not cut back on an interrupt
}

// The temporary files of pending outputs, which an interrupt removes: the path
// (owned by its PendingOutputFile) and the name of the output it stands for.
struct Temporary {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 registered
  const char* path = nullptr;
  char name[kSlotNameSize] = {};
};
Temporary g_temporaries[kSlots];

int RegisterTemporary(const std::string& path, const std::string& name) {
  for (int i = 0; i < kSlots; ++i) {
    int free_state = 0;
    if (!g_temporaries[i].state.compare_exchange_strong(free_state, 1)) continue;
    g_temporaries[i].path = path.c_str();
    CopyName(g_temporaries[i].name, name);
    g_temporaries[i].state.store(2);
    return i;
  }
  return -1;  // more pending outputs than places: this one is left behind by an interrupt
}

void UnregisterTemporary(int& i) {
  if (i >= 0) g_temporaries[i].state.store(0);
  i = -1;
}

// Fields of asterisks formatted and not yet found in a file; while none is waiting,
// no record is searched.
std::atomic<long> g_wide_waiting{0};
std::atomic<int> g_record_stamp{0};
std::atomic<bool> g_record_stamp_noted{false};

void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Writes every piece in order, resuming after a partial or interrupted writev;
// false with errno set when a write fails.
bool WritePieces(int fd, const std::vector<std::string_view>& pieces) {
  size_t first = 0;   // the piece being written
  size_t offset = 0;  // its bytes already written
  for (;;) {
    while (first < pieces.size() && offset == pieces[first].size()) {
      ++first;
      offset = 0;
    }
    if (first == pieces.size()) return true;
    iovec vectors[kPiecesPerCall];
    int count = 0;
    for (size_t p = first; p < pieces.size() && count < static_cast<int>(kPiecesPerCall); ++p, ++count) {
      const size_t skip = p == first ? offset : 0;
      vectors[count].iov_base = const_cast<char*>(pieces[p].data() + skip);
      vectors[count].iov_len = pieces[p].size() - skip;
    }
    const ssize_t n = ::writev(fd, vectors, count);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      return false;
    }
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t rest = pieces[first].size() - offset;
      if (left < rest) {
        offset += left;
        break;
      }
      left -= rest;
      ++first;
      offset = 0;
    }
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

void OnInterrupt(int signal) {
  WriteText(STDERR_FILENO, "\nquellan: interrupted\n");
  for (Slot& slot : g_slots) {
    const int fd = slot.fd.load();
    if (fd < 0) continue;
    (void)::ftruncate(fd, static_cast<off_t>(slot.written_bytes.load()));
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\0';
    long records = slot.written_records.load();
    do {
      digits[--at] = static_cast<char>('0' + records % 10);
      records /= 10;
    } while (records > 0 && at > 0);
    WriteText(STDERR_FILENO, "quellan: ");
    WriteText(STDERR_FILENO, slot.name);
    WriteText(STDERR_FILENO, ": ");
    WriteText(STDERR_FILENO, digits + at);
    WriteText(STDERR_FILENO, " complete records kept\n");
  }
  for (Temporary& temporary : g_temporaries) {
    if (temporary.state.load() != 2) continue;
    (void)::unlink(temporary.path);
    WriteText(STDERR_FILENO, "quellan: ");
    WriteText(STDERR_FILENO, temporary.name);
    WriteText(STDERR_FILENO, ": not written (its temporary file is removed)\n");
  }
  ::_exit(signal == SIGINT ? 130 : 1);
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Finish();
  name_ = std::move(other.name_);
  fd_ = std::exchange(other.fd_, -1);
  slot_ = std::exchange(other.slot_, -1);
  taken_ = std::move(other.taken_);
  taken_bytes_ = std::exchange(other.taken_bytes_, 0);
  spares_ = std::move(other.spares_);
  buffer_ = std::move(other.buffer_);
  complete_ = std::exchange(other.complete_, 0);
  pending_records_ = std::exchange(other.pending_records_, 0);
  written_bytes_ = std::exchange(other.written_bytes_, 0);
  written_records_ = std::exchange(other.written_records_, 0);
  reserved_bytes_ = std::exchange(other.reserved_bytes_, 0);
  failed_ = std::exchange(other.failed_, false);
  run_ = std::exchange(other.run_, nullptr);
  wide_fields_ = std::exchange(other.wide_fields_, 0);
  first_wide_ = std::move(other.first_wide_);
  return *this;
}

OutputFile::~OutputFile() { Finish(); }

void OutputFile::Finish() {
  if (fd_ < 0) return;
  // A record still being gathered is dropped; the complete ones are kept.
  buffer_.resize(complete_);
  const bool kept = !failed_ && WriteBuffered();
  GiveBackReserve();
  ::close(fd_);
  Release();
  if (std::uncaught_exceptions() > 0 && run_ != nullptr) run_->noted_.push_back({name_, written_records_, !kept});
}

void OutputFile::Release() {
  if (wide_fields_ > 0 && run_ != nullptr) {
    run_->wide_report_.push_back(std::to_string(wide_fields_) + (wide_fields_ == 1 ? " field" : " fields") +
                                 " too wide for " + (wide_fields_ == 1 ? "its column" : "their columns") + " in " +
                                 name_ + ", first at " + first_wide_);
  }
  wide_fields_ = 0;
  if (slot_ >= 0) g_slots[slot_].fd.store(-1);
  slot_ = -1;
  fd_ = -1;
}

void OutputFile::Reserve(int64_t end) {
  if (reserved_bytes_ < 0 || end <= reserved_bytes_) return;
  const int64_t from = std::max(reserved_bytes_, written_bytes_);
  const int64_t length = end - from + kReserveAhead;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(length)) == 0) {
    reserved_bytes_ = from + length;
    return;
  }
  // Only a help: where the blocks cannot be had, the writes take them as they go.
  // A disk that filled part way may have given some: they go back at once.
  if (reserved_bytes_ > 0 || errno == ENOSPC) (void)::ftruncate(fd_, static_cast<off_t>(written_bytes_));
  reserved_bytes_ = -1;
}

void OutputFile::GiveBackReserve() {
  // Cutting the file to its own size frees the blocks beyond it.
  if (reserved_bytes_ > written_bytes_) (void)::ftruncate(fd_, static_cast<off_t>(written_bytes_));
  reserved_bytes_ = std::min<int64_t>(reserved_bytes_, 0);
}

bool OutputFile::WriteBuffered() {
  Reserve(written_bytes_ + static_cast<int64_t>(taken_bytes_ + complete_));
  std::vector<std::string_view> pieces(taken_.begin(), taken_.end());
  pieces.emplace_back(buffer_.data(), complete_);
  if (!WritePieces(fd_, pieces)) {
    // Part of a block may have gone out: cut the file back to its last complete record.
    const int error = errno;
    (void)::ftruncate(fd_, static_cast<off_t>(written_bytes_));
    errno = error;
    failed_ = true;
    return false;
  }
  written_bytes_ += static_cast<int64_t>(taken_bytes_ + complete_);
  for (std::string& record : taken_) {
    record.clear();
    spares_.push_back(std::move(record));
  }
  taken_.clear();
  taken_bytes_ = 0;
  written_records_ += pending_records_;
  if (slot_ >= 0) {
    g_slots[slot_].written_bytes.store(written_bytes_);
    g_slots[slot_].written_records.store(written_records_);
  }
  buffer_.erase(0, complete_);
  complete_ = 0;
  pending_records_ = 0;
  return true;
}

void OutputFile::CountWideFields(std::string_view text, bool counted) {
  long found = 0;
  for (size_t at = text.find('*'); at != std::string_view::npos; at = text.find('*', at)) {
    ++found;
    at = text.find_first_not_of('*', at);
  }
  if (found == 0) return;
  if (wide_fields_ == 0) {
    const std::optional<int> stamp = NotedRecordStamp();
    first_wide_ = !counted ? "the header"
                  : stamp  ? "record " + std::to_string(*stamp)
                           : "record " + std::to_string(records() + 1);
  }
  wide_fields_ += found;
  g_wide_waiting.fetch_sub(std::min(found, g_wide_waiting.load(std::memory_order_relaxed)),
                           std::memory_order_relaxed);
}

void OutputFile::Complete(bool counted) {
  if (fd_ < 0) Fail("internal error: writing to closed file '" + name_ + "'");
  if (g_wide_waiting.load(std::memory_order_relaxed) > 0) {
    CountWideFields(std::string_view(buffer_).substr(complete_), counted);
  }
  complete_ = buffer_.size();
  if (counted) ++pending_records_;
  if (taken_bytes_ + complete_ < kBlockSize) return;
  if (!WriteBuffered()) throw OutputFailure("cannot write output file '" + name_ + "': " + SystemReason(errno));
}

OutputFile AdoptOutputFile(int fd, const std::string& name, RunOutputs* run) {
  OutputFile file;
  file.name_ = name;
  file.fd_ = fd;
  file.run_ = run;
  if (run != nullptr) file.slot_ = TakeSlot(fd, name);
  file.buffer_.reserve(kBlockSize + kBlockSize / 8);
  return file;
}

OutputFile CreateOutputFile(const std::string& name, RunOutputs& run) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create output file '" + name + "': " + SystemReason(errno));
  return AdoptOutputFile(fd, name, &run);
}

void AppendLine(OutputFile& file, std::string_view line) {
  file.buffer_.append(line);
  file.buffer_ += '\n';
}

std::string& GatheredText(OutputFile& file) { return file.buffer_; }

void EndRecord(OutputFile& file) { file.Complete(true); }

void EndHeader(OutputFile& file) { file.Complete(false); }

void WriteRecord(OutputFile& file, std::string& text) {
  // A taken record goes before the buffer's text: only while that is empty.
  if (text.size() < kTakenRecordSize || !file.buffer_.empty() || file.fd_ < 0) {
    file.buffer_ += text;
    text.clear();
    file.Complete(true);
    return;
  }
  if (g_wide_waiting.load(std::memory_order_relaxed) > 0) file.CountWideFields(text, true);
  file.taken_bytes_ += text.size();
  file.taken_.push_back(std::move(text));
  text = std::string();
  if (!file.spares_.empty()) {
    text = std::move(file.spares_.back());
    file.spares_.pop_back();
  }
  file.Complete(true);
}

void WriteLine(OutputFile& file, std::string_view line) {
  AppendLine(file, line);
  EndRecord(file);
}

void CloseOutputFile(OutputFile& file) {
  if (file.fd_ < 0) return;
  if (file.buffer_.size() > file.complete_) EndRecord(file);
  const bool written = !file.failed_ && file.WriteBuffered();
  const int write_error = errno;
  file.GiveBackReserve();
  const int fd = file.fd_;
  file.Release();
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    if (file.run_ != nullptr) file.run_->noted_.push_back({file.name_, file.written_records_, true});
    throw OutputFailure("cannot finish output file '" + file.name_ + "': " +
                        SystemReason(written ? errno : write_error));
  }
}

void DiscardOutputFile(OutputFile& file) {
  if (file.fd_ < 0) return;
  file.GiveBackReserve();
  const int fd = file.fd_;
  file.Release();
  ::close(fd);
}

namespace {

const char* SpecialKind(const struct stat& status) {
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return nullptr;
}

// What a file is when it is not a regular file, else nothing.
const char* NotRegularKind(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return nullptr;
  if (S_ISDIR(status.st_mode)) return "a directory";
  if (const char* kind = SpecialKind(status)) return kind;
  return "not a regular file";
}

[[noreturn]] void FailNotRegular(const std::string& name, const char* kind) {
  Fail("output file '" + name + "' is " + kind + ": only a regular file is replaced by an output");
}

// `name` with its symbolic links followed, as far as they lead (a link to a
// file not yet made gives that file's name).
std::string FollowLinks(const std::string& name) {
  std::filesystem::path path = name;
  std::error_code error;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(path, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

mode_t CreationMode() {
  // The mode an ordinary create gives (0666 less the umask), which mkstemp does not.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

const char* SpecialFileKind(const std::string& name) {
  struct stat status {};
  if (name.empty() || ::stat(name.c_str(), &status) != 0) return nullptr;
  return SpecialKind(status);
}

void RequireReplaceableOutput(const std::string& name) {
  if (name.empty()) Fail("no output file name given");
  if (name.find('\0') != std::string::npos) Fail("output file name '" + name + "' holds a NUL byte");
  if (name.back() == '/') FailNotRegular(name, "a directory");
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return;  // not there yet (or not reachable: creating it says why)
  if (const char* kind = NotRegularKind(status)) FailNotRegular(name, kind);
}

PendingOutputFile::PendingOutputFile(std::string name) : name_(std::move(name)) {
  RequireReplaceableOutput(name_);
  target_ = FollowLinks(name_);
  const std::filesystem::path target(target_);
  // The target's own folder, so that the rename stays on one file system; the
  // name is cut so that the suffixes fit a file name's 255 bytes.
  std::string base = target.filename().string().substr(0, 200);
  const std::filesystem::path folder = target.parent_path();
  temporary_ = (folder.empty() ? std::string() : folder.string() + "/") + base + ".XXXXXX.part";
  const int fd = ::mkostemps(temporary_.data(), 5, O_CLOEXEC);
  if (fd < 0) Fail("cannot create output file '" + name_ + "' (its temporary file): " + SystemReason(errno));
  (void)::fchmod(fd, CreationMode());
  registration_ = RegisterTemporary(temporary_, name_);
  file_ = AdoptOutputFile(fd, temporary_, nullptr);
}

void PendingOutputFile::Remove() {
  DiscardOutputFile(file_);
  (void)::unlink(temporary_.c_str());
  UnregisterTemporary(registration_);
}

PendingOutputFile::~PendingOutputFile() {
  if (!committed_) Remove();
}

void PendingOutputFile::Commit() {
  try {
    CloseOutputFile(file_);
  } catch (const OutputFailure&) {
    Remove();
    throw;
  }
  // The target may have been made something else while the output was written.
  struct stat status {};
  if (::lstat(target_.c_str(), &status) == 0) {
    if (const char* kind = NotRegularKind(status)) {
      Remove();
      FailNotRegular(name_, kind);
    }
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Remove();
    Fail("cannot rename '" + temporary_ + "' to '" + name_ + "': " + SystemReason(error));
  }
  UnregisterTemporary(registration_);
  committed_ = true;
}

void NoteWideField() { g_wide_waiting.fetch_add(1, std::memory_order_relaxed); }

void NoteRecordStamp(int stamp) {
  g_record_stamp.store(stamp, std::memory_order_relaxed);
  g_record_stamp_noted.store(true, std::memory_order_relaxed);
}

std::optional<int> NotedRecordStamp() {
  if (!g_record_stamp_noted.load(std::memory_order_relaxed)) return std::nullopt;
  return g_record_stamp.load(std::memory_order_relaxed);
}

std::vector<std::string> RunOutputs::TakeWideFieldReport() {
  std::vector<std::string> lines;
  lines.swap(wide_report_);
  return lines;
}

RemovedOnInterrupt::RemovedOnInterrupt(std::string path, const std::string& name)
    : path_(std::move(path)), registration_(RegisterTemporary(path_, name)) {}

RemovedOnInterrupt::~RemovedOnInterrupt() { UnregisterTemporary(registration_); }

std::vector<std::string> RunOutputs::TakeReport(bool all) {
  std::vector<std::string> lines;
  for (const Noted& noted : noted_) {
    if (!all && !noted.lost) continue;
    lines.push_back(noted.name + ": " + std::to_string(noted.records) + " complete records kept");
  }
  noted_.clear();
  return lines;
}

void InstallInterruptHandlers() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace quellan
