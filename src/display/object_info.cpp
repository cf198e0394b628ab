#include "display/object_info.h"

#include "app/process_services.h"

namespace qv {

// TODO(object-info): the information dialogs come with their runners; until then the
// command shows nothing and rings the bell.
void ObjectInfoCommand() {
    xBeep();
}

} // namespace qv
