// Image documents and views in a test MDI frame: the image template registered with the framework, a
// shell that answers the main frame's questions from members, recorded message boxes and a scratch
// folder for image files.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Dialog.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "ImageFixtures.h"
#include "ImageShell.h"
#include "MDIFrame.h"
#include "MdiTestApp.h"
#include "MsgBox.h"
#include "ReadParam.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

// Answers the image code's questions from public members that a test sets beforehand, and appends
// notifications to vectors so that their order and number can be checked. What is not overridden
// here, such as the current tool, stays with CImageShell.
class TestShell : public CImageShell {
public:
    BOOL AskNewImage(CString& title, int& width, int& height, int& colour) override
    {
        // Counted before the answer, so a refused request shows up as well.
        ++newAsked;
        askedTitle = title;
        // A refusal leaves the caller's width, height and colour untouched.
        if (!acceptNew) return FALSE;
        width = newWidth;
        height = newHeight;
        colour = newColour;
        return TRUE;
    }
    COLORREF GetBackgroundColor() override { return background; }
    int AskYesNoAll(const CString& text, BOOL noToAll) override
    {
        yesNoAllTexts.push_back(text);
        noToAllEnabled.push_back(noToAll);
        return yesNoAllAnswer;
    }
    int GetAutoWindowSize() override { return autoWindowSize; }
    // Hands out the member itself, which ImageWindowTest::Open resets for the file it is about to
    // open.
    CReadParam* GetReadParam() override { return &readParam; }
    void LevelBarStep(int step) override { levelSteps.push_back(step); }
    void DocumentImageReplaced(CDocument* doc) override { replaced.push_back(doc); }
    void SetStatusText(int pane, const CString& text) override { panes[pane] = text; }
    void ReportSelection(const CRect& rect) override { reported.push_back(rect); }
    CPixelInfoManager* GetPixelInfoManager() override { return pixelInfo; }
    CPhotometryManager* GetPhotometryManager() override { return photometry; }
    CDlgMeasure* GetMeasureWindow() override { return measure; }

    BOOL acceptNew = TRUE;
    int newWidth = 8, newHeight = 6, newColour = 0;
    int newAsked = 0;
    CString askedTitle;
    COLORREF background = 0;
    // Returned for every such question; the texts asked are kept in yesNoAllTexts, with the
    // matching flag at the same index of noToAllEnabled.
    int yesNoAllAnswer = IDNO;
    std::vector<CString> yesNoAllTexts;
    std::vector<BOOL> noToAllEnabled;
    int autoWindowSize = 0;
    CReadParam readParam;
    std::vector<int> levelSteps;
    std::vector<CDocument*> replaced;  // documents whose image object was replaced, in order
    std::map<int, CString> panes;      // the status line's panes as the views set them
    std::vector<CRect> reported;       // selections reported for the exposure dialogs
    // This and the next two stay null until a test lends its own object. The shell does not own
    // them, so the test sets them back to null before its object goes away.
    CPixelInfoManager* pixelInfo = nullptr;
    CPhotometryManager* photometry = nullptr;
    CDlgMeasure* measure = nullptr;
};

// Joins the scratch folder of ImageFileTest with the MDI frame of MdiTestApp, and installs the
// shell and the message box responder for the length of one test.
class ImageWindowTest : public ImageFileTest, protected MdiTestApp {
protected:
    ImageWindowTest() : ImageFileTest("imagewin-") {}

    void SetUp() override
    {
        ImageFileTest::SetUp();
        // Removes stored settings, so that what an earlier test or run wrote cannot change how
        // files are read or written.
        CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
        ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CVelimgView), 1000, 800));
        SetImageShell(&shell);
        // A message box takes the next entry of answers, or IDOK once the queue is empty, so with
        // {IDCANCEL, IDOK} the first box is cancelled and later ones are accepted. The text is
        // recorded either way.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        // The windows close while the shell and the responder are still installed, so calls made
        // during closing still find them. Both refer to this object and must be gone before it is
        // destroyed.
        Close();
        SetImageShell(nullptr);
        AfxSetMessageBoxResponder({});
        ImageFileTest::TearDown();
    }

    // A FITS file of float samples value(x, y), with display levels 0 .. 255 of its own.
    template <class Fn>
    std::string WriteFits(const std::string& name, int width, int height, Fn value)
    {
        // -32 is the FITS code for 32-bit floating-point samples, so fractions such as 150.25
        // survive the file.
        CVelImage image(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(value(x, y)), 0);
        const std::string path = PathOf(name);
        // EXPECT rather than ASSERT, because the function returns the path.
        EXPECT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1) << path;
        return path;
    }
    std::string WriteFlat(const std::string& name, int width, int height, float value)
    {
        return WriteFits(name, width, height, [value](int, int) { return value; });
    }

    CVelimgDoc* Open(const std::string& path)
    {
        // Starts from fresh parameters, so settings left by an earlier Open do not carry over,
        // then lets the file name choose the type.
        shell.readParam = CReadParam();
        shell.readParam.SetFileTypeDefaulted(path.c_str());
        // The cast passes a null document through, so callers assert on the result before using
        // it.
        return dynamic_cast<CVelimgDoc*>(AfxGetDocManager().OpenDocumentFile(path.c_str()));
    }
    CVelimgDoc* NewDocument() { return dynamic_cast<CVelimgDoc*>(AfxGetDocManager().OnFileNew()); }

    static CVelimgView* ViewOf(CDocument* doc)
    {
        // GetNextView moves the position it is given, so it needs a variable; only the first view
        // is taken.
        POSITION pos = doc->GetFirstViewPosition();
        return dynamic_cast<CVelimgView*>(doc->GetNextView(pos));
    }
    // The view's client area becomes about width x height and the geometry takes it.
    static void SizeView(CVelimgView* view, int width, int height)
    {
        auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
        QMdiSubWindow* sub = child->GetSubWindow();
        // What the subwindow adds around its inner widget. With a border of 8 in total, a width of
        // 200 asks for a subwindow of 208.
        const QSize decoration = sub->size() - sub->widget()->size();
        sub->resize(width + decoration.width(), height + decoration.height());
        // Drops a pending fit of the frame to the image, which the next paint would otherwise
        // carry out and so undo the size set here.
        view->GetGeometry().SetSizePending(0);
        view->LayoutClient();
    }
    int DocumentCount() const
    {
        int n = 0;
        // GetNextDoc advances pos, and a null position ends the loop; an empty template gives 0.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++n;
        return n;
    }

    TestShell shell;
    std::vector<CString> boxes;
    // Replies for coming message boxes, used up from the front.
    std::deque<int> answers;
};
