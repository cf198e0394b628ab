/*
 * Prepares the answer to the Generate Table question before a test brings it up.
 */
#include "support/table_steps.h"

#include <string>

#include "commands/table_dialogs.h"
#include "gen/rids.h"
#include "support/dialog_steps.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"

namespace qv::test {

void MakeTableWhenAsked(const std::string& end, const std::string& points,
                        const std::string& screenshot) {
    // The strings are captured by value, since the handler may run after the caller's arguments
    // are gone.
    WhenShown(rid_NewTableDialog, [end, points, screenshot](_WidgetRec* /*dialog*/) {
        (void)xSetItemText(rid_NewTableEndVal, end.c_str());
        // The callback is run by hand with null arguments.
        NewTableEndValCB(nullptr, nullptr, nullptr);
        (void)xSetItemText(rid_NewTableNumPoints, points.c_str());
        NewTableNumPointsCB(nullptr, nullptr, nullptr);
        Screenshot(screenshot);
        ClickAt(WidgetCentre(ItemWidget(rid_NewTabledlgItem_1)));
    });
}

} // namespace qv::test
