/*
 * Runs start-up around a replaceable initialisation step: programStartup hands startTableEngine to
 * programStartupWith, which treats a standard exception from that step as an initialization
 * failure. startTableEngine passes the driver modules to the engine before it registers names and
 * picks the default.
 */
#include "drivers/startup.h"

#include <exception>

#include "engine/default_error.h"
#include "engine/engine.h"
#include "engine/termination.h"

namespace cf {

void startTableEngine() {
    engineStart(driverModules());
    RDDREGISTER(Value::string("DBF"), Value::integer(kDriverKindTable));
    RDDREGISTER(Value::string("DBFNTX"), Value::integer(kDriverKindTable));
    RDDREGISTER(Value::string("FXDBF"), Value::integer(kDriverKindHidden));
    RDDREGISTER(Value::string("DBFCDX"), Value::integer(kDriverKindTable));
    // Registered a second time by the compound driver's start-up, without effect.
    RDDREGISTER(Value::string("DBF"), Value::integer(kDriverKindTable));
    RDDSETDEFAULT(Value::string("DBFNTX"));
}

void programStartupWith(const std::function<void()>& initialiseRuntime) {
    // Installed ahead of the try block so that a processor exception during initialisation already
    // meets the handler.
    installProcessorExceptionHandler();
    try {
        initialiseRuntime();
    } catch (const std::exception&) {
        initializationFailed();
    }
    installMemoryExhaustedHandler();
    ERRORSYS();
}

void programStartup() {
    programStartupWith(startTableEngine);
}

}  // namespace cf
