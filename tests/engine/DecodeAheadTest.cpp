// Entries decoded on a worker ahead of the thread that writes them give
// what the reader gives, fault for fault, whichever entries are asked for.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DecodeAhead.h"
#include "ZipBuilder.h"
#include "ZipException.h"

namespace {

// Text that deflate shrinks but not to nothing, different for every seed.
std::string Text(int seed, std::size_t size) {
    std::string text;
    unsigned value = static_cast<unsigned>(seed) * 2654435761u + 1;
    while (text.size() < size) {
        value = value * 1103515245u + 12345u;
        text += "w" + std::to_string((value >> 16) % 977) + (value % 7 == 0 ? "\n" : " ");
    }
    text.resize(size);
    return text;
}

// What one Extract gave: the data that reached the sink, and the fault.
struct COutcome {
    std::string m_strData;
    std::optional<CZipException::Reason> m_reason;
    bool operator==(const COutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const COutcome& outcome) {
    return out << outcome.m_strData.size() << " bytes, reason "
               << (outcome.m_reason ? std::to_string(*outcome.m_reason) : std::string("none"));
}

class CCollectingSink : public IEntrySink {
public:
    void Write(std::span<const std::uint8_t> chunk) override { m_strData.append(chunk.begin(), chunk.end()); }
    std::string m_strData;
};

template <class TExtract>
COutcome Outcome(TExtract extract) {
    CCollectingSink sink;
    COutcome outcome;
    try {
        EXPECT_TRUE(extract(sink));
    } catch (const CZipException& e) {
        outcome.m_reason = e.GetReason();
    }
    outcome.m_strData = sink.m_strData;
    return outcome;
}

COutcome ReaderOutcome(const std::vector<std::uint8_t>& zip, std::uint64_t index) {
    CZipReader reader;
    reader.Open(zip);
    return Outcome([&](IEntrySink& sink) { return reader.Extract(index, sink); });
}

// Deflated entries of several sizes, three of them damaged, with a stored
// file, a folder and a link among them.
std::vector<std::uint8_t> MixedArchive() {
    CZipBuilder builder;
    for (int i = 0; i < 14; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        const std::size_t size = i == 0 ? 0 : (i % 4 == 1 ? 300000 : 5000 + 700 * static_cast<std::size_t>(i));
        builder.DeflatedFile(name, Text(i, size), i == 3);
        if (i == 6) {
            builder.File("stored.txt", "stored").Directory("folder/").Link("link", "f1.txt");
        }
    }
    auto zip = builder.Build();
    DamageEntry(zip, "f5.txt", EEntryDamage::Data);
    DamageEntry(zip, "f8.txt", EEntryDamage::LocalHeader);
    return zip;
}

struct CAskingOrder {
    const char* m_pszName;
    std::vector<std::uint64_t> m_indices;
};

class DecodeAheadOrderTest : public testing::TestWithParam<CAskingOrder> {};

// The worker is let run as far as it may before the first entry is asked
// for, so that every fault it can find is found ahead.
TEST_P(DecodeAheadOrderTest, GivesWhatTheReaderGivesForEveryEntryAskedFor) {
    const auto zip = MixedArchive();
    CZipReader reader;
    reader.Open(zip);
    CDecodeAhead decoder(reader, 2);
    ASSERT_TRUE(decoder.HasWorker());
    decoder.WaitUntilWorkerPauses();
    for (const std::uint64_t index : GetParam().m_indices) {
        EXPECT_EQ(Outcome([&](IEntrySink& sink) { return decoder.Extract(index, sink); }), ReaderOutcome(zip, index))
            << "entry " << index;
    }
}

// Entries 3, 5 and 11 (f3, f5, f8) are damaged: the CRC, the data, the
// local header; 7 is stored, 8 a folder, 9 a link.
const CAskingOrder kOrders[] = {
    {"EveryEntry", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"DamagedOnesSkipped", {0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}},
    {"OnlyTheLast", {16}},
    {"OutOfOrder", {12, 4, 13, 3, 0, 16, 11}},
};

INSTANTIATE_TEST_SUITE_P(Orders, DecodeAheadOrderTest, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<CAskingOrder>& row) { return row.param.m_pszName; });

TEST(DecodeAheadTest, StopsWhileAheadWhenTheRunEndsEarly) {
    CZipBuilder builder;
    for (int i = 0; i < 3 * static_cast<int>(CDecodeAhead::kAheadEntries); ++i) {
        builder.DeflatedFile("e" + std::to_string(i), Text(i, 2000));
    }
    const auto zip = builder.Build();
    CZipReader reader;
    reader.Open(zip);
    {
        CDecodeAhead decoder(reader, 2);
        ASSERT_TRUE(decoder.HasWorker());
        decoder.WaitUntilWorkerPauses();  // waiting for room, its results unasked
        EXPECT_EQ(Outcome([&](IEntrySink& sink) { return decoder.Extract(1, sink); }).m_strData, Text(1, 2000));
    }  // joins the worker, which must not wait for room any longer
    CDecodeAhead unused(reader, 2);
}

TEST(DecodeAheadTest, NoWorkerWhereItCannotHelp) {
    const auto many = CZipBuilder().DeflatedFile("a", Text(1, 3000)).DeflatedFile("b", Text(2, 3000)).Build();
    const auto oneDeflated = CZipBuilder().File("s", "stored").DeflatedFile("a", Text(1, 3000)).Directory("d/").Build();
    const auto large = CZipBuilder()
                           .DeflatedFile("big1", Text(1, CZipReader::kWholeEntryLimit + 1))
                           .DeflatedFile("big2", Text(2, CZipReader::kWholeEntryLimit + 1))
                           .Build();
    const struct {
        const std::vector<std::uint8_t>& m_zip;
        unsigned m_nProcessors;
        bool m_bWorker;
    } cases[] = {{many, 2, true}, {many, 1, false}, {oneDeflated, 2, false}, {large, 2, false}};
    for (const auto& row : cases) {
        CZipReader reader;
        reader.Open(row.m_zip);
        CDecodeAhead decoder(reader, row.m_nProcessors);
        EXPECT_EQ(decoder.HasWorker(), row.m_bWorker);
        for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
            EXPECT_EQ(Outcome([&](IEntrySink& sink) { return decoder.Extract(i, sink); }), ReaderOutcome(row.m_zip, i));
        }
    }
}

}  // namespace
