// The reference for the start-up benchmark: a bare Motif main window with a menu bar, the
// least a Motif program shows. It maps its window and waits to be killed.

#include <initializer_list>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/CascadeB.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

int main(int argc, char** argv) {
    XtAppContext app = nullptr;
    Widget shell = XtVaAppInitialize(&app, "BareWindow", nullptr, 0, &argc, argv, nullptr, XmNwidth,
                                     640, XmNheight, 480, nullptr);
    Widget main = XmCreateMainWindow(shell, const_cast<char*>("main"), nullptr, 0);
    Widget bar = XmCreateMenuBar(main, const_cast<char*>("bar"), nullptr, 0);
    for (const char* title : {"File", "Edit", "Windows", "Help"}) {
        Widget pulldown = XmCreatePulldownMenu(bar, const_cast<char*>("pulldown"), nullptr, 0);
        Widget item = XmCreatePushButton(pulldown, const_cast<char*>("item"), nullptr, 0);
        XtManageChild(item);
        XtVaCreateManagedWidget(title, xmCascadeButtonWidgetClass, bar, XmNsubMenuId, pulldown,
                                nullptr);
    }
    XtManageChild(bar);
    XtManageChild(main);
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
