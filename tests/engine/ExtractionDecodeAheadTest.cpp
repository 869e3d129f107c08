// Runs over many small deflated entries, which the engine decodes on a
// worker ahead of the entry it writes: faults, questions, skips and aborts
// come exactly at the entry they belong to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

constexpr int kEntries = 24;
constexpr int kDamaged = 12;

std::string Name(int index) { return "f" + std::to_string(100 + index) + ".txt"; }

std::string Content(int index) {
    std::string text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += "entry " + std::to_string(index) + " line " + std::to_string(i * (index + 3)) + "\n";
    }
    return text;
}

enum class EDamage { None, Crc, Data, LocalHeader };

std::vector<std::uint8_t> Archive(EDamage damage) {
    CZipBuilder builder;
    for (int i = 0; i < kEntries; ++i) {
        builder.DeflatedFile(Name(i), Content(i), i == kDamaged && damage == EDamage::Crc);
    }
    auto zip = builder.Build();
    if (damage == EDamage::Data || damage == EDamage::LocalHeader) {
        DamageEntry(zip, Name(kDamaged), damage == EDamage::Data ? EEntryDamage::Data : EEntryDamage::LocalHeader);
    }
    return zip;
}

class ExtractionDecodeAheadTest : public CEngineTest {
public:
    void ExpectWritten(int from, int to) const {
        for (int i = from; i < to; ++i) {
            EXPECT_EQ(ReadFile(At(Name(i))), Content(i)) << Name(i);
        }
    }
    void ExpectAbsent(int from, int to) const {
        for (int i = from; i < to; ++i) {
            EXPECT_FALSE(Exists(At(Name(i)))) << Name(i);
        }
    }
};

class ExtractionDamageAheadTest : public ExtractionDecodeAheadTest, public testing::WithParamInterface<EDamage> {};

TEST_P(ExtractionDamageAheadTest, ADamagedEntryFailsAtItsTurnAfterTheEarlierFiles) {
    SetArchive(Archive(GetParam()));

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting " + Name(kDamaged)));
    EXPECT_TRUE(m_engine.DidLastRunFindDamage());
    EXPECT_EQ(m_host.m_statuses.back().m_strText, "Extracting " + Name(kDamaged));
    EXPECT_EQ(m_host.m_nPumps, 1 + kDamaged);  // the run's first, then one after each written file
    ExpectWritten(0, kDamaged);
    ExpectAbsent(kDamaged, kEntries);
}

TEST_P(ExtractionDamageAheadTest, ADamagedEntryThatTheUserSkipsReportsNothing) {
    SetArchive(Archive(GetParam()));
    WriteFile(At(Name(kDamaged)), "mine");
    m_host.m_overwriteAnswers = {CExtractionHost::AnswerSkip};

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 1u);
    EXPECT_EQ(ReadFile(At(Name(kDamaged))), "mine");
    ExpectWritten(0, kDamaged);
    ExpectWritten(kDamaged + 1, kEntries);
}

std::string DamageName(const testing::TestParamInfo<EDamage>& row) {
    switch (row.param) {
    case EDamage::Crc:
        return "Crc";
    case EDamage::Data:
        return "Data";
    case EDamage::LocalHeader:
        return "LocalHeader";
    default:
        return "None";
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, ExtractionDamageAheadTest,
                         testing::Values(EDamage::Crc, EDamage::Data, EDamage::LocalHeader), DamageName);

// With the user answering Skip All, the damaged entry is never extracted,
// and neither are the later existing ones; the rest are written.
TEST_F(ExtractionDecodeAheadTest, SkipAllOverADamagedEntryLeavesItAndTheRest) {
    SetArchive(Archive(EDamage::Data));
    for (int i = kDamaged; i < kEntries; i += 3) {
        WriteFile(At(Name(i)), "mine");
    }
    m_host.m_overwriteAnswers = {CExtractionHost::AnswerSkipAll};

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 1u);
    for (int i = kDamaged; i < kEntries; ++i) {
        EXPECT_EQ(ReadFile(At(Name(i))), (i - kDamaged) % 3 == 0 ? "mine" : Content(i)) << Name(i);
    }
    ExpectWritten(0, kDamaged);
}

// The worker is ahead of the abort: the run stops before the next entry all
// the same, and a second run writes everything.
TEST_F(ExtractionDecodeAheadTest, AnAbortWhileTheWorkerIsAheadStopsBeforeTheNextEntry) {
    SetArchive(Archive(EDamage::None));
    m_host.m_onPump = [this](int pump) {
        if (pump == 3) {  // after the second file
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    ExpectWritten(0, 2);
    ExpectAbsent(2, kEntries);

    NextRun();
    m_host.m_onPump = nullptr;
    Run(true);
    ASSERT_TRUE(Succeeded()) << FailureMessage();
    ExpectWritten(0, kEntries);
}

// An abort inside a large entry, which the engine writes itself while the
// worker has the small ones after it decoded: the partial file goes.
TEST_F(ExtractionDecodeAheadTest, AnAbortInsideALargeEntryAmongSmallOnesRemovesItsFile) {
    CZipBuilder builder;
    for (int i = 0; i < 4; ++i) {
        builder.DeflatedFile(Name(i), Content(i));
    }
    builder.File("large.bin", std::string(std::size_t{9} << 20, 'L'));
    for (int i = 4; i < kEntries; ++i) {
        builder.DeflatedFile(Name(i), Content(i));
    }
    SetArchive(builder);
    m_host.m_onPump = [this](int pump) {
        if (pump == 1 + 4 + 1) {  // within large.bin
            EXPECT_TRUE(Exists(At("large.bin")));
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    ExpectWritten(0, 4);
    EXPECT_FALSE(Exists(At("large.bin")));
    ExpectAbsent(4, kEntries);
}

}  // namespace
