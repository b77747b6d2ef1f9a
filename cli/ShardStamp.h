// The line a shard of analyze's results ends with, where analyze --shard and merge meet.
#pragma once

#include "core/UserTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa {

// Where analyze's shards and merge meet: the line a shard ends with, so that merge can prove a set
// of shards whole and of one run. It stands last, after the rows, so the header stays the first
// line for whatever reads a shard as a table, and it is written only once every row is: a shard
// cut short at a line end lacks it.
//   # varnexa-cli shard K/N mode=M confidence=C format=F rows=R input=HEX [refused=U]
// refused=U (only when U > 0) counts the users the run left out of the shard (beyond
// --max-memory): a merge of it would lack them, so merge refuses it.
//   # varnexa-cli shard K/N mode=M confidence=C [relation=L] format=F rows=R input=HEX
// (relation only when the run named its relation, so that runs without it keep their bytes)
inline constexpr std::string_view kShardLead = "# varnexa-cli shard ";

struct ShardStamp
{
    size_t iK = 0;
    size_t iN = 0;
    std::string sMode;
    std::string sConfidence;
    std::string sFormat;
    size_t iRows = 0;
    std::string sInput;
    size_t iRefused = 0;   // users left out of the shard's rows
    std::string sRelation; // empty when the run did not name it
};

// The shard line of stamp, with the line end of the results file (CR LF) or of the tidy table (LF).
std::string f_shard_line(const ShardStamp& stamp, bool bTidy);

// The stamp of a shard line without its line end; nullopt when it is not one.
std::optional<ShardStamp> f_read_shard_line(std::string_view sLine);

// Which input a run read: its user ids and choices, in key order, so that shards of another
// input (or of the same file since edited) are told apart, wherever the file was named from.
std::string f_input_fingerprint(const UserTable& table);

// The users of the shard K of N: every N-th user in key order, from the K-th on.
UserTable f_shard_of(const UserTable& table, size_t iK, size_t iN);

} // namespace varnexa
