// The progress texts at the boundaries of their rows, and the drop shadow.
#include "cinder/cinderui/window/ProgressTexts.h"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include "ShellTestApplication.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/director/PatchingDirector.h"

namespace ZEL {
namespace {

// Sizes and rates share one scale: below 1 MiB in KB with one decimal, then MB and GB with two
// decimals under ten units and one decimal from ten up. GB is the largest unit, and negative
// counts keep their sign.
TEST(ProgressTexts, SizesAndRatesStepThroughTheirUnits)
{
    // The unit depends on the exact byte count, not the rounded text: 1048575 stays in KB although
    // it shows 1024.0, and 10737418239 keeps two decimals although it shows 10.00.
    const struct {
        qint64 bytes;
        const char* size;
    } rows[] = {
        {0, "0.0KB"},
        {512, "0.5KB"},
        {1023, "1.0KB"},
        {1048575, "1024.0KB"},  // 1023.999 KB is still the first row
        {1048576, "1.00MB"},
        {10485759, "10.00MB"},
        {10485760, "10.0MB"},
        {1073741823, "1024.0MB"},
        {1073741824, "1.00GB"},
        {10737418240LL, "10.0GB"},
        {10737418239LL, "10.00GB"},
        {1099511627776LL * 3, "3072.0GB"},  // no unit above GB
        {-2048, "-2.0KB"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.size, FormatFileSize(row.bytes).toStdString()) << row.bytes;
        // A rate is the same text for the same count, followed by "/s".
        EXPECT_EQ(std::string(row.size) + "/s", FormatTransferRate(row.bytes).toStdString()) << row.bytes;
    }
}

TEST(ProgressTexts, TimeRemaining)
{
    // Negative means still calculating; under 15 and under 60 seconds get fixed phrases. Minutes
    // are whole minutes plus one (60 gives 2, 3599 gives 60), then "About an hour" up to 7199,
    // then whole hours rounded down (10799 gives 2).
    const struct {
        int seconds;
        const char* text;
    } rows[] = {
        {-1, "Calculating time remaining"},     {0, "Less than 15 seconds remaining"},
        {14, "Less than 15 seconds remaining"}, {15, "Less than a minute remaining"},
        {59, "Less than a minute remaining"},   {60, "2 minutes remaining"},
        {3599, "60 minutes remaining"},         {3600, "About an hour remaining"},
        {7199, "About an hour remaining"},      {7200, "2 hours remaining"},
        {10799, "2 hours remaining"},           {36000, "10 hours remaining"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, FormatTimeRemaining(row.seconds).toStdString()) << row.seconds;
}

// The figures in the player's language, through the launcher's catalogues: its decimal separator,
// and a number kept on one line with its unit (a no-break space, where the language puts a
// space between them).
struct LanguageFigures {
    QLocale::Language language;
    const char* size;     // 400000 bytes
    const char* sizes;    // 3817734 bytes, 1610612736 bytes
    const char* rate;     // 2.5 MiB a second
    const char* seconds;  // 10 seconds left
    const char* minutes;  // 600 seconds left
    const char* hours;    // 9000 seconds left
};

class ProgressTextsLanguage : public testing::TestWithParam<LanguageFigures> {};

TEST_P(ProgressTextsLanguage, FiguresReadInTheLanguage)
{
    test::ShellApplication();
    const LanguageFigures& row = GetParam();
    VeskSettings settings;
    // The formatters follow the settings' language, which is set back to English at the end so
    // later tests read English.
    settings.SetLanguage(QLocale(row.language));
    // Worked figures: 400000/1024 is 390.625, shown as 390.6; 600 seconds is 10 whole minutes plus
    // one, so 11; 9000 seconds is 2.5 hours, rounded down to 2.
    EXPECT_EQ(row.size, FormatFileSize(400000).toStdString());
    // An ordinary space joins the two sizes, unlike the no-break space inside each figure.
    EXPECT_EQ(row.sizes, (FormatFileSize(3817734) + " " + FormatFileSize(1610612736)).toStdString());
    EXPECT_EQ(row.rate, FormatTransferRate(2621440).toStdString());
    EXPECT_EQ(row.seconds, FormatTimeRemaining(10).toStdString());
    EXPECT_EQ(row.minutes, FormatTimeRemaining(600).toStdString());
    EXPECT_EQ(row.hours, FormatTimeRemaining(9000).toStdString());
    settings.SetLanguage(QLocale(QLocale::English));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ProgressTextsLanguage,
    testing::Values(LanguageFigures{QLocale::English, "390.6KB", "3.64MB 1.50GB", "2.50MB/s",
                                    "Less than 15 seconds remaining", "11 minutes remaining", "2 hours remaining"},
                    LanguageFigures{QLocale::German, "390,6\u00a0KB", "3,64\u00a0MB 1,50\u00a0GB", "2,50\u00a0MB/s",
                                    "Noch unter 15\u00a0Sekunden", "Noch 11\u00a0Minuten", "Noch 2\u00a0Stunden"},
                    LanguageFigures{QLocale::French, "390,6\u00a0Ko", "3,64\u00a0Mo 1,50\u00a0Go", "2,50\u00a0Mo/s",
                                    "Moins de 15\u00a0secondes", "11\u00a0minutes restantes",
                                    "2\u00a0heures restantes"}),
    [](const testing::TestParamInfo<LanguageFigures>& info) {
        // Each instance is named after its language, so a failure names the language.
        return QLocale::languageToString(info.param.language).toStdString();
    });

TEST(ProgressTexts, PhaseAndResultNames)
{
    // Twelve names for indexes 0 to 11, some repeated for later phases; indexes outside that range
    // give an empty text.
    const char* const phases[] = {"Waiting",
                                  "Checking Local Files",
                                  "Downloading",
                                  "Verifying",
                                  "Decompressing",
                                  "Applying",
                                  "Converting to Streaming Client",
                                  "Completing Installation",
                                  "Installing Akamai NetSession Interface",
                                  "Checking Local Files",
                                  "Downloading",
                                  "Downloading"};
    for (int phase = 0; phase < 12; ++phase)
        EXPECT_EQ(phases[phase], PhaseName(phase).toStdString()) << phase;
    EXPECT_TRUE(PhaseName(12).isEmpty());
    EXPECT_TRUE(PhaseName(-1).isEmpty());

    // Several results share a name: both cancellations read "Cancelled", and 0, the general
    // failure, and the elevation and worker failures read "Failure".
    const struct {
        int result;
        const char* text;
    } results[] = {{PatchingDirector::kResultPatched, "Success"},
                   {PatchingDirector::kResultCurrent, "No Patch Needed"},
                   {PatchingDirector::kResultDiskSpace, "Low Disk Space"},
                   {PatchingDirector::kResultNoBaseVersion, "Full Recovery"},
                   {PatchingDirector::kResultCancelled, "Cancelled"},
                   {kResultElevationDeclined, "Cancelled"},
                   {0, "Failure"},
                   {PatchingDirector::kResultFailed, "Failure"},
                   {kResultElevationUnavailable, "Failure"},
                   {kResultWorkerFailed, "Failure"}};
    for (const auto& row : results)
        EXPECT_EQ(row.text, PatchResultName(row.result).toStdString()) << row.result;
}

TEST(ProgressTexts, TheDropShadowBelongsToItsWidget)
{
    test::ShellApplication();
    QLabel label(QStringLiteral("shadow"));
    // Makes the label translucent and attaches a black shadow with a blur of 5 and an offset of
    // (2, 2). The label is the effect's parent, so the effect is deleted with it.
    AddDropShadow(&label);
    EXPECT_TRUE(label.testAttribute(Qt::WA_TranslucentBackground));
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(label.graphicsEffect());
    ASSERT_NE(nullptr, shadow);
    EXPECT_EQ(&label, shadow->parent());
    EXPECT_EQ(5.0, shadow->blurRadius());
    EXPECT_EQ(QPointF(2.0, 2.0), shadow->offset());
    EXPECT_EQ(QColor(Qt::black), shadow->color());
}

}  // namespace
}  // namespace ZEL
