// The default alert: outside text (a file name, a store's error) is shown as plain text and never
// reaches QMessageBox's informative text, which reads markup and opens links.

#include "app/shell/MyDocumentController.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every label of the box that shows the text, with whether it reads markup.
QList<QLabel *> labelsShowing(const QMessageBox &box, const QString &fragment)
{
    // findChildren also searches nested widgets, so it reaches the labels that QMessageBox creates
    // for itself. The match is against the label's source text, tags included.
    QList<QLabel *> found;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().contains(fragment))
            found.append(label);
    }
    return found;
}

TEST(AlertTextTest, AnOutsideDetailIsPlainTextAndNeverInformativeText)
{
    // The tags make the difference visible: as plain text they stay in view, while rich text would
    // swallow them and turn the link into something to click.
    const QString detail =
        u"<b>Family</b> <a href=\"https://example.invalid/\">tree</a>.arbsql: <i>locked</i>"_s;
    const MyDocumentController::AlertRequest request{u"_MyDocument_OpenFailedMessageText"_s,
                                                     u"_MyDocument_OpenFailedInformativeText"_s,
                                                     {u"_MyDocument_OK"_s, u"_MyDocument_Cancel"_s},
                                                     detail};
    const std::unique_ptr<QMessageBox> box = MyDocumentController::messageBoxForAlert(request);
    // With a detail given, the message, our informative text and the detail are all put into the
    // main text, and the informative text stays empty.
    EXPECT_TRUE(box->informativeText().isEmpty());
    EXPECT_TRUE(box->text().contains(detail)) << "the detail is shown as it came";
    EXPECT_TRUE(box->text().startsWith(u"The family tree could not be opened"_s));
    EXPECT_TRUE(box->text().contains(u"The file is not an Arborly family tree"_s));
    const QList<QLabel *> labels = labelsShowing(*box, u"<b>Family</b>"_s);
    // Without a match the loop below would check nothing and pass.
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel *label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    const QList<QAbstractButton *> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // Identifies buttons by their stored index, because buttons() need not return them in the
    // order of the request. The first button is the one with the accept role, and the other must
    // not have it.
    for (QAbstractButton *button : buttons)
        EXPECT_EQ(box->buttonRole(button) == QMessageBox::AcceptRole,
                  button->property("alertButtonIndex").toInt() == 0);
}

TEST(AlertTextTest, WithoutDetailOurOwnInformativeTextKeepsItsPlace)
{
    // The last two members are empty: no button titles and no detail. The two texts then stay
    // apart, each in its own place in the box.
    const std::unique_ptr<QMessageBox> box = MyDocumentController::messageBoxForAlert(
        {u"_MyDocument_OpenFailedMessageText"_s, u"_MyDocument_OpenFailedInformativeText"_s, {}, {}});
    EXPECT_EQ(box->text(), u"The family tree could not be opened"_s);
    EXPECT_EQ(box->informativeText(), u"The file is not an Arborly family tree, or it is damaged."_s);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

} // namespace
