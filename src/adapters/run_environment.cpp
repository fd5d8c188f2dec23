#include "adapters/run_environment.h"

#include <cstdlib>

#include <QString>
#include <QSysInfo>
#include <QtGlobal>

#include "adapters/adapter_text.h"

#ifndef QUILLCAST_VERSION
#define QUILLCAST_VERSION "0.0.0"
#endif

namespace qc {

namespace {
std::string environment_value(const char* name) {
    const char* raw = std::getenv(name);
    return raw ? std::string(raw) : std::string();
}
}  // namespace

bool browser_any_os_enabled() {
    std::string value = environment_value("PUBLISHER_BROWSER_ANY_OS");
    return !value.empty() && value != "0";
}

bool environment_switch_on(const std::string& name) { return switch_is_on(environment_value(name.c_str())); }

std::string runtime_version() { return std::string("Quillcast ") + QUILLCAST_VERSION + " (Qt " + qVersion() + ")"; }

std::string operating_system_description() {
    return QSysInfo::prettyProductName().toStdString() + " (" + QSysInfo::kernelType().toStdString() + " " +
           QSysInfo::kernelVersion().toStdString() + ", " + QSysInfo::currentCpuArchitecture().toStdString() + ")";
}

}  // namespace qc
