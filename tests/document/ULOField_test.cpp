// The date field: its lines from the date picture and the date (month macros, eras, several
// lines), when they are made again, its stored form, assignment to a date field and to a plain text,
// and dates and pictures from hostile streams.
#include "document/UDrawSite.h"
#include "document/objects/ULOField.h"
#include "objtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pemtrix {
namespace {

std::unique_ptr<TLODate> Field(const std::string& Format, TDateTime Date) {
    test::RegisterObjectsOnce();
    auto d = std::make_unique<TLODate>(nullptr);
    d->SetLogBounds({0, 0, 600, 200});
    d->SetFormat(Format);
    d->SetDate(Date);
    return d;
}

TEST(DateField, LinesFromThePictureAndTheDate) {
    struct TCase {
        const char* Format;
        TDateTime Date;
        std::vector<std::string> Lines;
    } cases[] = {
        {"yyyy/mm/dd", EncodeDate(2024, 1, 2), {"2024/01/02"}},
        {"ggge\"年\"m\"月\"d\"日\"", EncodeDate(2019, 5, 1), {"令和1年5月1日"}},
        {"ggge\"年\"", EncodeDate(2019, 4, 30), {"平成31年"}},
        {"$(LongMonthA) d (ddd)", EncodeDate(2025, 3, 9), {"March 9 (日)"}},
        {"m\"月\"\r\nd\"日\"\naaaa", EncodeDate(2025, 3, 9), {"3月", "9日", "日曜日"}},
        {"hh:nn", EncodeDateTime(2025, 3, 9, 7, 5, 0, 0), {"07:05"}},
    };
    for (const TCase& c : cases) {
        auto d = Field(c.Format, c.Date);
        std::vector<std::string> lines;
        for (int i = 0; i < d->Text()->Count(); ++i) lines.push_back(d->Text()->Strings(i));
        EXPECT_EQ(lines, c.Lines) << c.Format;
    }
}

TEST(DateField, TheTextIsMadeAgainOnlyWhenPictureOrDateChange) {
    const TDateTime day = EncodeDate(2024, 1, 2);
    auto d = Field("yyyy/mm/dd", day);
    TStringList own;
    own.SetText("edited");
    auto edited = [&] { return d->Text()->Count() == 1 && d->Text()->Strings(0) == "edited"; };

    d->SetText(&own);
    d->SetFormat("yyyy/mm/dd"); // the same picture: the lines stay
    d->SetDate(day);            // the same date
    EXPECT_TRUE(edited());
    d->SetFormat("m/d"); // another picture, from the current date
    EXPECT_EQ(d->Text()->Strings(0), "1/2");

    d->SetText(&own);
    // The dates are compared exactly: the smallest step is another date, though it shows alike.
    d->SetDate(std::nextafter(day, 1e9));
    EXPECT_EQ(d->Text()->Strings(0), "1/2");

    d->SetText(&own);
    d->SetUpdateFlag(dufPrint); // not part of the text
    EXPECT_TRUE(edited());
    EXPECT_EQ(d->UpdateFlag(), dufPrint);
}

TEST(DateField, AutomaticSizeFollowsTheDate) {
    test::RegisterObjectsOnce();
    TDrawSite site(nullptr);
    site.SetLogSize(2000, 2000);
    auto* d = new TLODate(&site);
    d->SetLogBounds({100, 100, 900, 300});
    d->SetFormat("d");
    d->SetDate(EncodeDate(2024, 1, 2));
    d->SetAutoSize(true);
    site.AddDrawObject(d);
    const int one = d->Width();
    d->SetDate(EncodeDate(2024, 1, 22));
    EXPECT_GT(d->Width(), one);
    EXPECT_EQ(d->Left(), 100);
}

TEST(DateField, StoredFormAndAssignment) {
    auto d = Field("ggge\"年\"\nm\"月\"d\"日\"", EncodeDateTime(2019, 5, 1, 10, 30, 0, 0));
    d->SetUpdateFlag(dufSave);
    d->SetVertical(true);
    std::string bytes;
    auto back = test::RoundTrip(d.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Format(), d->Format());
    EXPECT_EQ(back->Date(), d->Date());
    EXPECT_EQ(back->UpdateFlag(), dufSave);
    EXPECT_EQ(back->Text()->Text(), "令和1年\r\n5月1日\r\n");
    EXPECT_TRUE(back->Vertical());
    // Its own properties come after the text's.
    const size_t text = bytes.find("\x0CText.Strings"), format = bytes.find("\x06"
                                                                            "Format");
    ASSERT_NE(format, std::string::npos);
    EXPECT_LT(text, format);
    EXPECT_NE(bytes.find("\x0AUpdateFlag\x07\x07"
                         "dufSave"),
              std::string::npos);

    // The flag is stored also at its initial value (an empty picture and a zero date, like any
    // empty string and zero float, are not written).
    TLODate fresh(nullptr);
    EXPECT_NE(test::StreamBytes(&fresh).find("\x0AUpdateFlag\x07\x05"
                                             "dufNo"),
              std::string::npos);

    TLODate copy(nullptr);
    copy.Assign(d.get());
    EXPECT_EQ(test::StreamBytes(&copy), bytes);

    // A plain text takes the text's state, the formatted lines among it.
    TLOText plain(nullptr);
    plain.Assign(d.get());
    EXPECT_EQ(plain.Text()->Text(), "令和1年\r\n5月1日\r\n");
    EXPECT_TRUE(plain.Vertical());
    EXPECT_EQ(test::StreamBytes(&plain).find("Format"), std::string::npos);
}

TEST(DateField, HostileDatesAndPicturesGiveBoundedResults) {
    test::RegisterObjectsOnce();
    const std::string longPicture(20000, 'y');
    struct TCase {
        std::string Format;
        double Date;
    } cases[] = {
        {"yyyy/mm/dd $(LongMonthA) aaaa ggge", std::numeric_limits<double>::quiet_NaN()},
        {"yyyy/mm/dd $(ShortMonthC) dddd gg", std::numeric_limits<double>::infinity()},
        {"c $(LongMonthC)", -1e300},
        {"ee\"年\" hh:nn:ss", 1e18},
        {longPicture, EncodeDate(2024, 1, 2)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format.substr(0, 40));
        const std::string bytes = test::HandStream("TLODate", [&](TWriter& w) {
            w.WritePropName("Left");
            w.WriteInteger(0);
            w.WritePropName("Width");
            w.WriteInteger(400);
            w.WritePropName("Height");
            w.WriteInteger(100);
            w.WritePropName("Format");
            w.WriteString(c.Format);
            w.WritePropName("Date");
            w.WriteFloat(c.Date);
        });
        auto d = test::ReadBytes<TLODate>(bytes);
        ASSERT_TRUE(d);
        ASSERT_GE(d->Text()->Count(), 1);
        // Formatting grows with the picture, never beyond a few bytes per picture letter.
        EXPECT_LE(d->Text()->Text().size(), 8 * c.Format.size() + 64);
        test::PaintOnImage(d.get(), 120, 60);
    }
    // A flag the class does not know is refused with an error.
    const std::string bad = test::HandStream("TLODate", [](TWriter& w) {
        w.WritePropName("UpdateFlag");
        w.WriteIdent("dufNever");
    });
    EXPECT_THROW(test::ReadBytes<TLODate>(bad), Exception);
}

} // namespace
} // namespace pemtrix
