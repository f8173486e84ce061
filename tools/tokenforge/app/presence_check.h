// Whether exactly one usable token is inserted: the check behind the main window's
// presence timer and the notice that covers the program until it holds.
#pragma once

#include <QString>

#include "kv520_32.h"

namespace kv::tokenforge {

enum class TokenPresence {
  OneUsable,    // one token, a dongle or empty token
  None,         // no token
  MoreThanOne,  // several tokens
  NotUsable,    // one token, but of the PKI type (or its type cannot be read)
};

// Counts the tokens; when there is one, opens it into `context` (zeroed first) and reads
// its device type. The caller closes the context when its handle is set.
TokenPresence CheckTokenPresence(KVContext& context);

// Closes the context when it holds an open device (handle neither 0 nor -1).
void CloseIfOpen(KVContext& context);

// The notice's text for a state other than OneUsable.
QString PresenceNoticeText(TokenPresence presence);

}  // namespace kv::tokenforge
