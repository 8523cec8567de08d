#pragma once
// The text files every converter writes, a whole record at a time.
//
// A record's lines are gathered in the file's buffer; EndRecord makes the record
// complete, and complete records are written in blocks of about 1 MiB. Whatever
// stops a run (a failed write, an error elsewhere, Ctrl-C, SIGTERM), each file
// ends on its last complete record: a write that fails part-way is cut back with
// ftruncate, a record still being gathered is dropped. Stamps, counts and such
// at the head of a file form its header, which is not counted as a record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace quellan {

/// A write, a flush or a close of an output file failed: the run ends and every
/// output file is reported with the records it kept.
struct OutputFailure : FatalError {
  using FatalError::FatalError;
};

class RunOutputs;

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// Writes the complete records still buffered and closes the file; never throws.
  /// While an exception unwinds, it notes the file in the run's RunOutputs.
  ~OutputFile();

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  /// The complete records written or waiting to be, the header not counted; still
  /// told once the file is closed.
  [[nodiscard]] long records() const { return written_records_ + pending_records_; }

 private:
  friend OutputFile CreateOutputFile(const std::string& name, RunOutputs& run);
  friend OutputFile AdoptOutputFile(int fd, const std::string& name, RunOutputs* run);
  friend void AppendLine(OutputFile& file, std::string_view line);
  friend std::string& GatheredText(OutputFile& file);
  friend void EndRecord(OutputFile& file);
  friend void EndHeader(OutputFile& file);
  friend void WriteRecord(OutputFile& file, std::string& text);
  friend void CloseOutputFile(OutputFile& file);
  friend void DiscardOutputFile(OutputFile& file);
  void Complete(bool counted);
  void CountWideFields(std::string_view text, bool counted);
  void Finish();  // what the destructor does: keep the complete records, close, never throw
  bool WriteBuffered();
  void Reserve(int64_t end);
  void GiveBackReserve();
  void Release();

  std::string name_;         // as typed or derived, used in errors
  int fd_ = -1;              // -1 once closed
  int slot_ = -1;            // the file's place among the open files an interrupt cuts back
  std::vector<std::string> taken_;  // whole records taken by WriteRecord, not yet written, before buffer_
  size_t taken_bytes_ = 0;          // their bytes
  std::vector<std::string> spares_; // emptied storage of records written, handed back by WriteRecord
  std::string buffer_;       // complete records not yet written, then the record being gathered
  size_t complete_ = 0;      // bytes of buffer_ that hold complete records
  long pending_records_ = 0; // complete records in buffer_
  int64_t written_bytes_ = 0;  // bytes in the file, all of them complete records
  long written_records_ = 0;   // records in the file
  int64_t reserved_bytes_ = 0; // the file's blocks allocated ahead of its writes, beyond its end; -1: the
                               // file cannot have them (not a regular file, or a file system without them)
  bool failed_ = false;        // a write failed: nothing more is written
  RunOutputs* run_ = nullptr;  // the run the file is reported to; none for a temporary file (no records kept to name)
  long wide_fields_ = 0;       // fields of asterisks in the records gathered (NoteWideField)
  std::string first_wide_;     // where the first of them is: "record 19021006", "the header"
};

/// The output files of one run, as a failure names them: each file the run creates
/// belongs to it, and one closed while a failure unwound the stack (or one whose
/// close failed) is noted here with its complete records. The command that runs
/// the conversion holds it and reports from it when the run fails; it outlives
/// the files created for it.
class RunOutputs {
 public:
  RunOutputs() = default;
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  /// The lines that say what became of the files noted: each file's name and its
  /// complete records, "bound.eng: 12 complete records kept". With `all` false, only
  /// the files that lost records beyond their last complete one on the way (a final
  /// write failed too). The files noted are forgotten.
  [[nodiscard]] std::vector<std::string> TakeReport(bool all);

  /// One line for each file of the run closed since the last call that holds fields
  /// of asterisks: "3 fields too wide for their columns in bound.eng, first at record 19021006".
  [[nodiscard]] std::vector<std::string> TakeWideFieldReport();

 private:
  friend class OutputFile;
  friend void CloseOutputFile(OutputFile& file);
  struct Noted {
    std::string name;
    long records = 0;   // complete records in the file
    bool lost = false;  // a write failed: records after these were lost
  };
  std::vector<Noted> noted_;
  std::vector<std::string> wide_report_;  // lines of TakeWideFieldReport not yet taken
};

/// Creates or replaces `name` as an output of `run`; a refusal ends the run naming
/// the file and the reason.
[[nodiscard]] OutputFile CreateOutputFile(const std::string& name, RunOutputs& run);

/// Adds `line` and a newline to the record being gathered.
void AppendLine(OutputFile& file, std::string_view line);

/// The text of the record being gathered, for lines formatted elsewhere (whole
/// lines, each ending with a newline).
[[nodiscard]] std::string& GatheredText(OutputFile& file);

/// The record gathered is complete.
void EndRecord(OutputFile& file);

/// The lines gathered are complete and form the file's header (not a record).
void EndHeader(OutputFile& file);

/// Writes `text` (whole lines, each ending with a newline) as one record. A large
/// record's storage is taken rather than copied: `text` comes back empty, holding
/// the storage of a record written earlier, ready for the next one.
void WriteRecord(OutputFile& file, std::string& text);

/// Writes `line` as a record of one line.
void WriteLine(OutputFile& file, std::string_view line);

/// Writes what is gathered and closes; a failure ends the run (OutputFailure)
/// naming the file. Closing twice is harmless.
void CloseOutputFile(OutputFile& file);

/// Closes without writing what is still buffered, for a file about to be removed
/// (a temporary file of a failed run); it is not reported.
void DiscardOutputFile(OutputFile& file);

/// What `name` is when it exists (links followed) as a character device, a block
/// device, a FIFO or a socket ("a character device", "a block device", "a FIFO",
/// "a socket"), which no output may be; nullptr for anything else. The one test of
/// the converters' output names and the importers' alike.
[[nodiscard]] const char* SpecialFileKind(const std::string& name);

/// Ends the run before any work when `name` may not be replaced by a file written
/// under a temporary name and renamed: it names a directory (or ends in "/"), a
/// device, a FIFO or a socket (links followed: a link to standard output is the
/// terminal or pipe it leads to). A name that does not exist yet, or a regular
/// file, passes.
void RequireReplaceableOutput(const std::string& name);

/// An output that appears under its name only when it is complete: written to a
/// temporary file of a unique name in the target's folder (created exclusively,
/// so it is never an existing file, an input included), renamed over the target
/// by Commit; removed again, unreported, when the run fails, and on SIGINT or
/// SIGTERM. A target that is a symbolic link is written where the link leads
/// (the link stays); a target that is not a regular file is refused, before
/// the temporary file is created and again before the rename.
class PendingOutputFile {
 public:
  /// Checks `name` (RequireReplaceableOutput) and creates the temporary file; a
  /// refusal ends the run naming the file.
  explicit PendingOutputFile(std::string name);
  ~PendingOutputFile();
  PendingOutputFile(const PendingOutputFile&) = delete;
  PendingOutputFile& operator=(const PendingOutputFile&) = delete;

  [[nodiscard]] OutputFile& file() { return file_; }
  [[nodiscard]] const std::string& temporary_name() const { return temporary_; }

  /// Closes the file (OutputFailure on a failure) and gives it its name.
  void Commit();

 private:
  void Remove();

  std::string name_;       // the name asked for, used in messages
  std::string target_;     // where it goes: `name_` with its links followed
  std::string temporary_;  // where the lines go until Commit
  int registration_ = -1;  // its place among the temporary files an interrupt removes
  OutputFile file_;
  bool committed_ = false;
};

/// While it lives, SIGINT and SIGTERM remove the file `path` and name `name` as
/// "not written", as they do a PendingOutputFile's temporary file: for a temporary
/// file written by other means (a download).
class RemovedOnInterrupt {
 public:
  RemovedOnInterrupt(std::string path, const std::string& name);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

 private:
  std::string path_;
  int registration_ = -1;
};

/// Told by the formatter for each value it writes as a field of asterisks (too wide
/// for its column): the files then look for them in what they write, which costs
/// nothing while no such field is waiting to be written. Any thread.
void NoteWideField();

/// The stamp of the record the converter writes now, on the thread that writes:
/// the report of fields of asterisks names the record of the first.
void NoteRecordStamp(int stamp);

/// The stamp last noted; nothing before any.
[[nodiscard]] std::optional<int> NotedRecordStamp();


/// Ignores SIGPIPE (a failed write is then an error like any other) and, on SIGINT
/// or SIGTERM, cuts every open output file back to its last record written, names
/// each with its records on standard error, removes the temporary files of the
/// pending outputs (naming each output as not written) and exits: status 130 for
/// SIGINT, 1 for SIGTERM.
void InstallInterruptHandlers();

}  // namespace quellan
