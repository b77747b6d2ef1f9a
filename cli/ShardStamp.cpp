#include "cli/ShardStamp.h"

#include "analyzer/RelationKind.h"
#include "cli/CliValidators.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace varnexa {

std::string f_shard_line(const ShardStamp& stamp, bool bTidy)
{
    // Counts as unsigned: a shard of 2^64 - 1 reads back as it was written.
    return std::string(kShardLead) + std::to_string(stamp.iK) + "/" + std::to_string(stamp.iN) + " mode=" + stamp.sMode
        + " confidence=" + stamp.sConfidence
        + (stamp.sRelation.empty() ? std::string() : " relation=" + stamp.sRelation) + " format=" + stamp.sFormat
        + " rows=" + std::to_string(stamp.iRows) + " input=" + stamp.sInput
        + (stamp.iRefused > 0 ? " refused=" + std::to_string(stamp.iRefused) : std::string()) + (bTidy ? "\n" : "\r\n");
}

std::optional<ShardStamp> f_read_shard_line(std::string_view sLine)
{
    if (sLine.substr(0, kShardLead.size()) != kShardLead) {
        return std::nullopt;
    }
    sLine.remove_prefix(kShardLead.size());
    std::vector<std::string_view> vWords;
    for (size_t at = 0; at <= sLine.size();) {
        const size_t end = std::min(sLine.find(' ', at), sLine.size());
        vWords.push_back(sLine.substr(at, end - at));
        at = end + 1;
    }
    auto f_value = [&](size_t i, std::string_view sKey) -> std::optional<std::string> {
        if (i >= vWords.size() || vWords[i].substr(0, sKey.size()) != sKey || vWords[i].size() == sKey.size()) {
            return std::nullopt;
        }
        return std::string(vWords[i].substr(sKey.size()));
    };
    // The relation's word, where it stands, is taken out, so the others keep their places.
    std::string sRelation;
    if (vWords.size() > 3 && vWords[3].substr(0, 9) == "relation=") {
        sRelation = std::string(vWords[3].substr(9));
        if (!f_relation_from_name(sRelation)) {
            return std::nullopt;
        }
        vWords.erase(vWords.begin() + 3);
    }
    const auto shard = vWords.empty() ? std::nullopt : f_read_shard(vWords[0]);
    const auto mode = f_value(1, "mode=");
    const auto confidence = f_value(2, "confidence=");
    const auto format = f_value(3, "format=");
    const auto rows = f_value(4, "rows=");
    const auto input = f_value(5, "input=");
    const auto refused = f_value(6, "refused=");
    // A count in full, unsigned and in range.
    auto f_count = [](const std::string& s, size_t& i) {
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        return ec == std::errc{} && p == s.data() + s.size();
    };
    size_t iRows = 0;
    size_t iRefused = 0;
    if (vWords.size() < 6 || vWords.size() > 7 || !shard || !mode || !confidence || !format || !rows || !input
        || !f_count(*rows, iRows)
        || (vWords.size() == 7 && (!refused || !f_count(*refused, iRefused) || iRefused == 0))) {
        return std::nullopt;
    }
    return ShardStamp{shard->first, shard->second, *mode, *confidence, *format, iRows, *input, iRefused, sRelation};
}

std::string f_input_fingerprint(const UserTable& table)
{
    uint64_t iHash = 14695981039346656037ULL; // FNV-1a
    auto f_bytes = [&iHash](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            iHash = (iHash ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ULL;
        }
    };
    std::vector<Selection> vMade;
    for (const auto& [userId, record] : table.f_users()) {
        const uint64_t iSize = userId.size();
        f_bytes(&iSize, sizeof iSize);
        f_bytes(userId.data(), userId.size());
        const uint64_t iCount = record.f_count();
        f_bytes(&iCount, sizeof iCount);
        // A general record hashes its line view too, so that the stamps of earlier shards still match.
        for (const Selection& sel : record.f_as_lines(vMade)) {
            for (const double d : {sel.hold, sel.pass, sel.maxHold, sel.maxPass}) {
                f_bytes(&d, sizeof d);
            }
        }
        if (const GoodsChoices* pGoods = record.f_goods()) {
            f_bytes(pGoods->vPrices.data(), pGoods->vPrices.size() * sizeof(double));
            f_bytes(pGoods->vQuantities.data(), pGoods->vQuantities.size() * sizeof(double));
        }
    }
    static const char* sHex = "0123456789abcdef";
    std::string s;
    for (int i = 60; i >= 0; i -= 4) {
        s += sHex[(iHash >> i) & 15];
    }
    return s;
}

UserTable f_shard_of(const UserTable& table, size_t iK, size_t iN)
{
    UserTable shard;
    size_t i = 0;
    for (const auto& [userId, record] : table.f_users()) {
        if (i++ % iN == iK - 1) {
            shard.f_copy_user(table, userId);
        }
    }
    return shard;
}

} // namespace varnexa
