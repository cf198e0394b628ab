// The peer of the link typing benchmark: a Motif scrolled text in a main window the size of a
// notebook window, holding the rows of the benchmark's notebook as lines, the insertion point
// at the end of the last line, in Motif's own event loop. Usage: typing_peer ROWS. It waits to
// be killed. Its insertion point does not blink, so that the benchmark sees only what keys draw.

#include <cstdlib>
#include <string>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

int main(int argc, char** argv) {
    XtAppContext app = nullptr;
    Widget shell = XtVaAppInitialize(&app, "TypingPeer", nullptr, 0, &argc, argv, nullptr, XmNx, 40,
                                     XmNy, 40, XmNwidth, 600, XmNheight, 700, nullptr);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 0;
    std::string lines;
    for (int i = 1; i <= rows; ++i) {
        lines += "x+" + std::to_string(i) + "=" + std::to_string(i) + "*y";
        lines += i < rows ? "\n" : "";
    }
    Arg args[3];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNvalue, lines.c_str());
    XtSetArg(args[2], XmNblinkRate, 0);
    Widget text = XmCreateScrolledText(shell, const_cast<char*>("text"), args, 3);
    XtManageChild(text);
    XtRealizeWidget(shell);
    XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
    XmTextShowPosition(text, XmTextGetLastPosition(text));
    XtAppMainLoop(app);
    return 0;
}
