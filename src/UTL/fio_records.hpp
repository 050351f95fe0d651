#pragma once
// Text records for the edit-list and list-directed readers. A record source is
// either an open formatted unit (see fio_units.hpp) or a string held in memory
// (an internal file).
#include <string>
#include <vector>

namespace fio {

// Status of a record read: 0 on success, IOS_EOF at the end of the file,
// a positive error number otherwise.
inline constexpr int IOS_OK = 0;
inline constexpr int IOS_EOF = -1;

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads the next record (without its line end) into line.
    virtual int next_record(std::string& line) = 0;
    // Name of the file, for messages ("internal" for strings in memory).
    virtual std::string source_name() const = 0;
    // Number of the last record read, counted from 1 (0 before the first).
    virtual long long record_number() const = 0;
};

// An internal file: a string (one record) or several strings (one per record).
class StringRecordSource : public RecordSource {
public:
    explicit StringRecordSource(std::string record) : records_{std::move(record)} {}
    explicit StringRecordSource(std::vector<std::string> records) : records_(std::move(records)) {}
    int next_record(std::string& line) override {
        if (next_ >= records_.size()) return IOS_EOF;
        line = records_[next_++];
        return IOS_OK;
    }
    std::string source_name() const override { return "internal"; }
    long long record_number() const override { return static_cast<long long>(next_); }

private:
    std::vector<std::string> records_;
    std::size_t next_ = 0;
};

}  // namespace fio
