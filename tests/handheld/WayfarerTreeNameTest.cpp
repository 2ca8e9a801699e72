#include "handheld/WayfarerTreeName.h"

#include <gtest/gtest.h>

namespace {

TEST(WayfarerTreeNameTest, NamesCompareAsMacRomanBytesWithLossyReplacement)
{
    EXPECT_EQ(WayfarerTreeName::macRomanBytes(QStringLiteral("Müller")), QByteArray("M\x9fller"));
    EXPECT_EQ(WayfarerTreeName::macRomanBytes(QStringLiteral("Œuvre – €")), QByteArray("\xce"
                                                                                       "uvre \xd0 \xdb"));
    struct Case {
        QString tree;
        QStringList onDevice;
        bool found;
    } cases[] = {
        {QStringLiteral("Berg"), {QStringLiteral("Lind"), QStringLiteral("Berg")}, true},
        {QStringLiteral("Berg"), {}, false},
        {QStringLiteral("Berg"), {QStringLiteral("berg")}, false},
        // Characters without a Mac OS Roman form match the device's name with the same replacement.
        {QStringLiteral("Nowak Łukasz"), {QStringLiteral("Nowak ?ukasz")}, true},
        {QStringLiteral("Ψ tree"), {QStringLiteral("Ω tree")}, false},
        // A decomposed ü is the same name as a composed one.
        {QStringLiteral("Mu\u0308ller"), {QStringLiteral("Müller")}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WayfarerTreeName::isTreeOnDevice(c.tree, c.onDevice), c.found) << c.tree.toStdString();
}

} // namespace
