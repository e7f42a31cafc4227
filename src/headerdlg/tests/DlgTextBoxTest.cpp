/*
 * Drives CDlgTextBox, a font dialog with a text field and an antialias check box added, through
 * the real Qt font dialog. The fixture's responder notes the flags of each call and asks for the
 * real dialog to be shown. DoModal blocks, so a test first queues its steps with WhenFontDialog,
 * directly or through Drive, and then calls DoModal and checks the results. The queued steps must
 * close the dialog, or DoModal does not return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <functional>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

#include "CommonDialogs.h"
#include "Controls.h"
#include "DlgTextBox.h"
#include "TestControls.h"

namespace {

class DlgTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetCommonDialogResponder([this](const AfxCommonDialogCall& call) {
            flags = call.flags;
            AfxCommonDialogAnswer a;
            a.showReal = true;
            return a;
        });
    }
    // The responder holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { AfxSetCommonDialogResponder(nullptr); }
    // Holds the flags as they reach the common dialog, which may differ from those given to the
    // constructor.
    DWORD flags = 0;
};

// Runs step on the visible font dialog as soon as it is up. The framework's modal waiter asks for the
// active modal widget, which can still name a closed font dialog when a second one opens.
void WhenFontDialog(std::function<void(CWnd*)> step)
{
    // The timer fires inside the event loop that DoModal runs. If no visible font dialog is found,
    // the function queues itself again and looks 5 ms later; after the first match it stops, so
    // step runs once.
    QTimer::singleShot(5, [step]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QFontDialog*>(w) && w->isVisible())
                if (CWnd* wnd = CWnd::FromWidget(w)) return step(wnd);
        WhenFontDialog(step);
    });
}

// Types into the dialog, then closes it with OK or Cancel.
void Drive(const char* text, int check, bool ok, bool* effectsShown = nullptr)
{
    // The lambda copies the pointers, not what they point to, so text and effectsShown must stay
    // valid until DoModal returns.
    WhenFontDialog([=](CWnd* dialog) {
        CString caption;
        dialog->GetWindowText(caption);
        EXPECT_EQ(caption, CString("ﾃｷｽﾄ指定"));
        // Control 1082 feeds m_strText and control 1000 feeds m_bAntialias when the dialog is
        // accepted.
        EXPECT_TRUE(AfxTestSetText(dialog, 1082, text));
        EXPECT_TRUE(AfxTestCheck(dialog, 1000, check));
        if (effectsShown) {
            *effectsShown = false;
            // Controls from the template have object names starting with "id", such as id1038. Any
            // other visible check box therefore belongs to the font dialog itself and counts as an
            // effects box.
            for (QCheckBox* box : dialog->GetWidget()->findChildren<QCheckBox*>())
                if (!box->objectName().startsWith(QLatin1String("id")) && box->isVisibleTo(dialog->GetWidget()))
                    *effectsShown = true;
        }
        auto* buttons = dialog->GetWidget()->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* button = buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        ASSERT_NE(button, nullptr);
        button->click();
    });
}

TEST_F(DlgTextBoxTest, OkReturnsTextAndAntialias)
{
    LOGFONT font{};
    font.lfHeight = 12;
    CDlgTextBox dlg(&font, CF_SCREENFONTS | CF_EFFECTS, nullptr, nullptr);
    dlg.m_strText = "前";
    dlg.m_bAntialias = 1;
    // Starts as true so that the false expected below can only come from the callback.
    bool effects = true;
    Drive("M31 ｱﾝﾄﾞﾛﾒﾀﾞ", 0, true, &effects);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strText, CString("M31 ｱﾝﾄﾞﾛﾒﾀﾞ"));
    EXPECT_EQ(dlg.m_bAntialias, 0);
    EXPECT_FALSE(effects);
    // CF_EFFECTS was passed to the constructor, so it must have been cleared on the way to the
    // dialog, and CF_ENABLETEMPLATE must have been added.
    EXPECT_EQ(flags & CF_EFFECTS, 0u);
    EXPECT_NE(flags & CF_ENABLETEMPLATE, 0u);
}

TEST_F(DlgTextBoxTest, CancelKeepsTheCallersFields)
{
    LOGFONT font{};
    font.lfHeight = 12;
    CDlgTextBox dlg(&font);
    dlg.m_strText = "keep";
    dlg.m_bAntialias = 1;
    // Both controls are changed before Cancel, so a dialog that copied its controls back
    // regardless would be noticed.
    Drive("changed", 0, false);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strText, CString("keep"));
    EXPECT_EQ(dlg.m_bAntialias, 1);

}

TEST_F(DlgTextBoxTest, EmptyTextIsReturnedEmpty)
{
    LOGFONT font{};
    font.lfHeight = 12;
    CDlgTextBox second(&font);
    // The old text must be replaced by the empty one, not kept as a default. The check box goes
    // from 0 to 1 here, the opposite way to the OK test above.
    second.m_strText = "old";
    second.m_bAntialias = 0;
    Drive("", 1, true);
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_TRUE(second.m_strText.IsEmpty());
    EXPECT_EQ(second.m_bAntialias, 1);
}

// The template's labels, sample and Help stand on the font dialog's own controls, and the font list offers
// only fonts that can show the Japanese text the tool draws.
TEST_F(DlgTextBoxTest, TheDialogShowsTheTemplatesLabelsSampleAndHelp)
{
    LOGFONT font{};
    font.lfHeight = 12;
    CDlgTextBox dlg(&font);
    QStringList labels, families;
    QString sample, help;
    // Capturing by reference works because the callback runs while DoModal is still active and the
    // locals exist. Everything is read before Cancel is clicked.
    WhenFontDialog([&](CWnd* dialog) {
        QWidget* root = dialog->GetWidget();
        // isVisibleTo leaves out widgets that are hidden within the dialog, so a label that exists
        // but is not shown does not satisfy the test.
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) labels << label->text();
        for (QGroupBox* group : root->findChildren<QGroupBox*>())
            if (group->isVisibleTo(root) && group->title() == QStringLiteral("サンプル"))
                if (auto* edit = group->findChild<QLineEdit*>()) sample = edit->text();
        if (auto* button = root->findChild<QPushButton*>(QStringLiteral("id1038")); button && button->isVisibleTo(root))
            help = button->text();
        if (auto* list = root->findChild<QListView*>())
            for (int row = 0; row < list->model()->rowCount(); ++row)
                families << list->model()->index(row, 0).data().toString();
        dialog->GetWidget()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    for (const char* text : {"ﾌｫﾝﾄ名(&F):", "ｽﾀｲﾙ(&Y):", "ｻｲｽﾞ(&S):", "ﾃｷｽﾄ(&T)："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(sample, QStringLiteral("AaBbYyZz"));
    EXPECT_EQ(help, QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    ASSERT_FALSE(families.isEmpty());
    // On a machine without any Japanese font the filter cannot be judged, so there only a
    // non-empty list is required.
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
        for (const QString& family : families) {
            EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) << family.toStdString();
        }
    }
}

}  // namespace
