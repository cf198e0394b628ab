#pragma once

// The Get Info command: describes each selected object in a dialog.

namespace qv {

void ObjectInfoCommand();

} // namespace qv
