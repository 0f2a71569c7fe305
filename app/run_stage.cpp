#include "app/stages.h"
#include "platform/threads.h"

namespace mirelight {

void RunStage(Stage stage, std::int32_t argument) {
  // A thread that cannot start has number 0, for which the wait returns at once.
  platform::WaitThread(platform::StartThread(stage, argument));
}

}  // namespace mirelight
