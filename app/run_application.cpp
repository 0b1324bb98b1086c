#include "app/run_application.h"

#include <optional>

#include "app/critical_error_question.h"
#include "app/generator_app.h"
#include "generator/critical_error_hook.h"

namespace {

// The one application object. It has static storage duration: its destructor runs at the end
// of the run without the storage being given back.
std::optional<TGeneratorApp> App;

}  // namespace

int RunApplication(TScreenDriver& screen) {
    TProgram::SetScreenDriver(&screen);
    SetCriticalErrorHandler(AskCriticalError);
    App.emplace();
    App->Run();
    App.reset();
    SetCriticalErrorHandler(nullptr);
    TProgram::SetScreenDriver(nullptr);
    return 0;
}
