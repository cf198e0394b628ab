#include "notebook/key_replay.h"

#include "app/error_codes.h"
#include "app/error_stack.h"

namespace qv {

namespace {

// TODO(cmd-keys): hand the character to the key-level dispatcher once it exists; until
// then expression text cannot be rebuilt, and a file holding any is refused rather than
// read in part.
class PendingKeyReplay final : public KeyReplay {
public:
    void typeKey(int32_t /*ch*/) override {
        xSetErrorParam("expression text");
        xThrowError(NotYetImplementedError);
    }
};

} // namespace

KeyReplay& SeamDefault<KeyReplay>::instance() {
    static PendingKeyReplay replay;
    return replay;
}

void ReplayKey(int32_t ch) {
    seam<KeyReplay>().typeKey(ch);
}

} // namespace qv
