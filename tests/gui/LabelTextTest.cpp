/*
 * MnemonicOf gives the letter after a single '&' in lower case, skips "&&" pairs and gives 0
 * without one; ToFltkLabel doubles '@', and doubles '&' only when its flag is false.
 */
#include <gtest/gtest.h>

#include "ui/fltk/LabelText.h"

namespace {

TEST(LabelTextTest, MnemonicIsTheLetterAfterASingleAmpersandInLowerCase) {
    EXPECT_EQ(MnemonicOf("Bro&wse..."), 'w');
    EXPECT_EQ(MnemonicOf("Target &Directory:"), 'd');
    EXPECT_EQ(MnemonicOf("Save && E&xit"), 'x');
    EXPECT_EQ(MnemonicOf("Fish && Chips"), 0);
    EXPECT_EQ(MnemonicOf("Trailing &"), 0);
    EXPECT_EQ(MnemonicOf("Yes to All"), 0);
}

TEST(LabelTextTest, FltkLabelShowsTheTextAsWritten) {
    // '@' would start an FLTK symbol; '&' marks a mnemonic only in labels.
    EXPECT_EQ(ToFltkLabel("Mail me@home", true), "Mail me@@home");
    EXPECT_EQ(ToFltkLabel("&Restart!", true), "&Restart!");
    EXPECT_EQ(ToFltkLabel("Tom & Jerry.txt", false), "Tom && Jerry.txt");
    EXPECT_EQ(ToFltkLabel("", false), "");
}

} // namespace
