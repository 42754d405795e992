/*
 * Shows a picture drawn from two fields, a panel count and a colour. The constructor hangs the
 * menu, the accelerator and file dropping on the main window, and the ids given there come back
 * through Command. Command changes a field and invalidates the window, so that Paint draws the new
 * state; Paint itself changes neither field. Dropped files are only listed in a message box and
 * leave the picture alone.
 */
#include "democontent.h"

#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/gdi/metafile.h"
#include "platform/ui/ui.h"

namespace {

using namespace plat;

// A window with a few panels: the question picks their colour, the number prompt their count.
class DemoContent : public plat::WindowContent {
 public:
  DemoContent() {
    WindowHost& w = MainWindow();
    w.SetCaption("TALVORN Analysis");
    MenuBar bar;
    bar.name = "MENU_1";
    bar.popups.push_back(MenuItem::popup(
        "&File", {MenuItem::command("&Ask a Question", kDemoAsk),
                  MenuItem::command("Enter a &Number\tCtrl+N", kDemoNumber), MenuItem::separator(),
                  MenuItem::command("E&xit", kDemoExit)}));
    w.SetMenuBar(bar);
    AcceleratorTable acc;
    // Carries the id of the "Enter a Number" item, so key and menu end in the same case of
    // Command.
    acc.entries.push_back({"N", true, false, false, kDemoNumber});
    w.SetAccelerators(acc);
    w.AcceptFiles(true);
  }

  void Paint(gdi::DC& dc, int, int) override {
    using namespace gdi;
    dc.FillRect({0, 0, kLogicalWidth, kLogicalHeight}, Brush::Solid(RGB(255, 255, 255)));
    // Keeps the division below from meeting a zero count.
    int n = panels_ < 1 ? 1 : panels_;
    int width = (kLogicalWidth - 100) / n;
    Pen oldPen = dc.SelectPen(Pen::Solid(0, RGB(0, 0, 0)));
    Brush oldBrush = dc.SelectBrush(Brush::Solid(color_));
    // Each panel gives up 10 units on either side of its slot, which leaves 20 between neighbours:
    // with n = 2 the first starts at 60 and ends at width + 40, the second starts at width + 60.
    for (int i = 0; i < n; ++i) dc.Rectangle(50 + i * width + 10, 100, 50 + (i + 1) * width - 10, 900);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    Font f;
    f.height = 30;
    dc.SelectFont(f);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.TextOut(kLogicalWidth / 2, 30, "TALVORN Analysis");
  }

  bool Command(int id) override {
    switch (id) {
      case kDemoAsk: {
        int a = plat::MessageBox("Show the panels in red?", "QUESTION", MB_YESNO | MB_ICONQUESTION);
        // An answer other than Yes gives the blue the window starts with.
        color_ = a == IDYES ? gdi::RGB(220, 40, 40) : gdi::RGB(60, 90, 200);
        MainWindow().Invalidate();
        return true;
      }
      case kDemoNumber: {
        // The prompt works on a float copy, so panels_ changes only when it returns true.
        float v = static_cast<float>(panels_);
        if (AskNumberWithin(NumberPrompt::PositiveNumber, WholeRange(1, 12), &v, v, "number of panels (1 to 12)",
                            "PANELS")) {
          panels_ = static_cast<int>(v);
          MainWindow().Invalidate();
        }
        return true;
      }
      case kDemoExit:
        backend().requestQuit(0);
        return true;
      default:
        // False tells the caller that the id was not handled here.
        return false;
    }
  }

  void DropFiles(const std::vector<std::string>& paths) override {
    std::string text = "dropped:";
    for (auto& p : paths) text += "\n" + p;
    plat::MessageBox(text, "DROPPED FILES", MB_OK | MB_ICONINFORMATION);
  }

 private:
  int panels_ = 2;
  gdi::Color color_ = gdi::RGB(60, 90, 200);
};
}  // namespace

// The arguments are ignored: the content starts the same way whatever is passed.
std::unique_ptr<plat::WindowContent> MakeDemoContent(const std::vector<std::string>&) {
  return std::make_unique<DemoContent>();
}
