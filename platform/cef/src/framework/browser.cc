/*
 * Sends a renderer's process message by writing its name, the browser's id and its arguments as
 * JSON to the transcript.
 */
#include "src/framework/browser.h"

#include "src/common/utf_convert.h"
#include "src/framework/transcript.h"

namespace cef_framework {

bool Browser::SendProcessMessage(cef_process_id_t target,
                                 const ProcessMessage& message) {
  // Any other target is refused and nothing is written.
  if (target != PID_BROWSER)
    return false;
  Transcript::Write(Json{{"send", cef_common::Utf16ToUtf8(message.name())},
                         {"browser", id_},
                         {"args", message.arguments()->ToJson()}});
  return true;
}

}  // namespace cef_framework
