// The record's hash of a write's table: what reaches the controller decides
// it, not how the texts were typed.

#include "model/slot_table.h"
#include "protocol/session_journal.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

WriteRequest table()
{
    WriteRequest request;
    request.texts[*slotByNumber(1)] = "01 02 03";
    request.texts[*slotByNumber(40)] = "AA";
    request.texts[SlotTable::handshake()] = "5A";
    return request;
}

struct HashCase {
    const char *name;
    std::function<void(WriteRequest &)> change;
    bool same; // as the table's hash
};

class TableHashTest : public ::testing::TestWithParam<HashCase> { };

TEST_P(TableHashTest, FollowsWhatIsSent)
{
    WriteRequest changed = table();
    GetParam().change(changed);
    const QString hash = writeTableHash(table());
    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(writeTableHash(changed) == hash, GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Changes, TableHashTest,
    ::testing::Values(HashCase { "spaces_typed_differently",
                          [](WriteRequest &r) { r.texts[*slotByNumber(1)] = " 0102  03 "; }, true },
        HashCase { "a_byte_differs", [](WriteRequest &r) { r.texts[*slotByNumber(40)] = "AB"; }, false },
        HashCase { "same_text_in_another_slot",
            [](WriteRequest &r) {
                r.texts[*slotByNumber(40)].clear();
                r.texts[*slotByNumber(41)] = "AA";
            },
            false },
        // A box of spaces sends a frame without command bytes; an empty one sends none.
        HashCase {
            "spaces_only_is_not_empty", [](WriteRequest &r) { r.texts[*slotByNumber(2)] = " "; }, false },
        HashCase { "other_binding", [](WriteRequest &r) { r.bindingIndex = 2; }, false },
        HashCase { "no_handshake", [](WriteRequest &r) { r.texts[SlotTable::handshake()].clear(); }, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
