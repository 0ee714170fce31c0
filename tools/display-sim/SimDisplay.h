#pragma once

#include "DisplayFaults.h"
#include "DisplayState.h"
#include "HttpMessage.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One simulated display: its HTTP pages in both path families, its state (a write is seen by the
// next read), the files it stores and the faults it has been told to show. Thread-safe: every
// connection and the control endpoint may call it at once.
class SimDisplay final {
public:
    SimDisplay(std::string address, int prefix, int port, DisplayState factory, DisplayFaults faults,
        std::string storageFolder);

    const std::string& address() const { return m_address; }
    int prefix() const { return m_prefix; }
    int port() const { return m_port; }

    HttpReply handle(HttpRequest& request);

    // The discovery answers and the address they leave from; none while the display is silent.
    std::vector<std::string> discoveryAnswers(std::string& from);

    DisplayFaults faults() const;
    void setFaults(DisplayFaults faults);
    bool mergeState(const Json::Value& value, std::string& error);
    Json::Value toJson() const;

private:
    using Page = HttpResponse (SimDisplay::*)(HttpRequest&);

    HttpResponse route(HttpRequest& request);
    Json::Value deviceInfo() const;

    HttpResponse getDeviceInfo(HttpRequest& request);
    HttpResponse getDeviceInfoHtml(HttpRequest& request);
    HttpResponse getInfo(HttpRequest& request);
    HttpResponse getTerminal(HttpRequest& request);
    HttpResponse putTerminal(HttpRequest& request);
    HttpResponse getRtc(HttpRequest& request);
    HttpResponse putRtc(HttpRequest& request);
    HttpResponse getBrightness(HttpRequest& request);
    HttpResponse setBrightness(HttpRequest& request);
    HttpResponse getBrightnessAndColorTemp(HttpRequest& request);
    HttpResponse putColorTemp(HttpRequest& request);
    HttpResponse putSaveColorTemp(HttpRequest& request);
    HttpResponse getInputMode(HttpRequest& request);
    HttpResponse putInputMode(HttpRequest& request);
    HttpResponse getOffset(HttpRequest& request);
    HttpResponse setOffset(HttpRequest& request);
    HttpResponse getIfStatus(HttpRequest& request);
    HttpResponse getNetwork(HttpRequest& request);
    HttpResponse postNetwork(HttpRequest& request);
    HttpResponse getProgramList(HttpRequest& request);
    HttpResponse setProgram(HttpRequest& request);
    HttpResponse deleteProgram(HttpRequest& request);
    HttpResponse setTestColor(HttpRequest& request);
    HttpResponse setTestRotate(HttpRequest& request);
    HttpResponse activateUsb(HttpRequest& request);
    HttpResponse postProgramFile(HttpRequest& request);
    HttpResponse uploadAsset(HttpRequest& request);
    HttpResponse uploadWallpaper(HttpRequest& request);
    HttpResponse postReset(HttpRequest& request);
    HttpResponse postAction(HttpRequest& request);
    HttpResponse putSchedule(HttpRequest& request);
    HttpResponse getSchedule(HttpRequest& request);

    // Moves an uploaded file part into this display's folder; false when it cannot.
    bool keepFile(FormPart& part, const std::string& subFolder, const std::string& fileName, StoredFile& stored);
    void removeStoredFiles(const DisplayState& state) const;

    std::string m_address;
    int m_prefix;
    int m_port;
    std::string m_folder;
    mutable std::mutex m_mutex;
    DisplayState m_factory;
    DisplayState m_state;
    DisplayFaults m_faults;
    std::uint64_t m_madeUpSerials = 0; // the flood's serials so far: every answer names new ones
    std::map<std::string, Page> m_pages; // "METHOD path"
};
