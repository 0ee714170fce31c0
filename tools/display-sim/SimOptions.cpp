/*
 * Turns the command line into the simulator's settings. parse walks the arguments in order, so a
 * later --port, or a fleet file's "port", overrides an earlier one. --fleet and --display both
 * append display objects to displays in the order given, in the same JSON shape; a --display text
 * is split into an address, state members and a "faults" object. Parsing stops at the first error
 * with a message in error, and it succeeds only when at least one display was given.
 */
#include "SimOptions.h"

#include "NetAddress.h"
#include "shell/JsonUtil.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

// Accepts only a text that is wholly an int within low..high. std::stoi throws on text with no
// number or a number out of int range, and that becomes false; trailing characters, as in "80x",
// fail the used check.
bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    try {
        size_t used = 0;
        const int number = std::stoi(text, &used);
        if (used != text.size() || number < low || number > high)
            return false;
        value = number;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// key=value of --display: numbers and true/false keep their type, the rest is text.
Json::Value OptionValue(const std::string& text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    int number = 0;
    // The range stops at -2147483647, so "-2147483648" stays text.
    if (!text.empty() && ReadNumber(text, -2147483647, 2147483647, number))
        return number;
    return text;
}

// Keys of --display that go into the display's "faults" object rather than into its state.
const std::set<std::string>& FaultNames()
{
    static const std::set<std::string> names
        = {"delayMs", "noAnswer", "reset", "status", "malformed", "legacy", "oldInfo", "noPages", "answerFrom",
            "silent", "udpAnswer", "reply", "rateKBps", "floodSerials", "infoWithoutName", "trickleMs", "cutAfter"};
    return names;
}

} // namespace

// The help text; its list of fault keys has to stay in step with FaultNames.
const char* SimOptions::Usage()
{
    return R"(Usage: lumaslab-display-sim [OPTION]...
Simulated Lumaslab displays: each at its own IPv4 address with the HTTP service (port 80 by default)
and the UDP discovery responder (port 9041). Every address must already be on an interface of this
host. On a shared machine run it only inside a private network namespace (tests/netns-run).

  --fleet FILE           displays from a JSON fleet file (see the README)
  --display DISPLAY      one more display: ADDRESS[,key=value]...  e.g.
                           --display 192.168.77.10,name=Lobby,sn=LX10A1B2C3D4
                           --display 192.168.77.11,udpSerial=GLPD190607FF,legacy=true
                         keys: any state member of the fleet file (sn, udpSerial, name, model,
                         brightness, ...), prefix, port, and the faults delayMs, noAnswer, reset,
                         status, malformed, legacy, oldInfo, noPages, answerFrom, silent, udpAnswer,
                         reply, rateKBps (take request bodies, such as uploads, at most this
                         many KiB per second; displays are throttled each on its own),
                         floodSerials (answer each discovery request with this many made-up
                         serials as well, new ones each time), infoWithoutName (info pages
                         without the name, as real displays serve them), trickleMs (send each
                         reply's body one byte at a time, this many ms apart, followed by spaces
                         without end), cutAfter (send only
                         this many bytes of a reply's body, then close)
  --port N               HTTP port of every display without its own (default 80)
  --discovery-port N     UDP discovery port (default 9041)
  --control ADDR:PORT    control endpoint on loopback (default 127.0.0.1:0, any free port)
  --log FILE             append every request as a JSON line to FILE
  --storage DIR          keep uploaded files under DIR (default: a temporary folder)
  --exit-with-parent     stop when the process that started the simulator ends
  --help                 show this text

When every display is up it prints one line: "ready control=http://127.0.0.1:PORT displays=N".
Control endpoint (JSON): GET /health, GET /displays, POST /displays, GET /displays/IP,
POST /displays/IP/state, POST /displays/IP/faults, GET /log?since=N, POST /log/clear, POST /quit.
)";
}

bool SimOptions::parse(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // --help ends parsing at once and succeeds, so options after it are neither checked nor
        // needed, and no display is required.
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option == "--exit-with-parent") {
            exitWithParent = true;
            continue;
        }
        // Every other option takes the next argument as its value. A last argument without one is
        // reported as needing a value when it starts with "--", and as unknown otherwise.
        if (i + 1 >= argc) {
            error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument " + option;
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--fleet") {
            if (!readFleetFile(value, error))
                return false;
        } else if (option == "--display") {
            if (!addDisplayOption(value, error))
                return false;
        } else if (option == "--port") {
            if (!ReadNumber(value, 1, 65535, port)) {
                error = "--port needs a number from 1 to 65535";
                return false;
            }
        } else if (option == "--discovery-port") {
            if (!ReadNumber(value, 1, 65535, discoveryPort)) {
                error = "--discovery-port needs a number from 1 to 65535";
                return false;
            }
        } else if (option == "--control") {
            // The last colon splits the address from the port; port 0 is allowed and asks for any
            // free port.
            const size_t colon = value.rfind(':');
            std::uint32_t address = 0;
            if (colon == std::string::npos || !ParseIpv4(value.substr(0, colon), address)
                || !ReadNumber(value.substr(colon + 1), 0, 65535, controlPort)) {
                error = "--control needs ADDRESS:PORT";
                return false;
            }
            // The control endpoint changes what the displays do: never offer it beyond this host.
            if ((address >> 24) != 127) {
                error = "--control must be a loopback address (127.x.x.x)";
                return false;
            }
            controlAddress = value.substr(0, colon);
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--storage") {
            storagePath = value;
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    if (displays.empty()) {
        error = "no displays: give --fleet FILE or --display ADDRESS";
        return false;
    }
    return true;
}

// Reads a fleet file, which is either an object with a "displays" array and an optional "port", or
// a bare array of displays.
bool SimOptions::readFleetFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    Json::Value fleet;
    if (!ParseJson(text.str(), fleet, kFileJsonLimits)) {
        error = path + " is not JSON";
        return false;
    }
    // A bare array is wrapped so that both forms go through the same checks.
    if (fleet.isArray()) {
        Json::Value wrapped(Json::objectValue);
        wrapped["displays"] = fleet;
        fleet = wrapped;
    }
    if (!fleet.isObject() || !fleet["displays"].isArray()) {
        error = path + ": expected {\"displays\": [...]} or an array of displays";
        return false;
    }
    if (fleet.isMember("port")) {
        if (!fleet["port"].isInt() || fleet["port"].asInt() < 1 || fleet["port"].asInt() > 65535) {
            error = path + ": \"port\" must be 1..65535";
            return false;
        }
        port = fleet["port"].asInt();
    }
    // Displays are appended, so several --fleet and --display options add up; the entries
    // themselves are not checked here.
    for (const Json::Value& display : fleet["displays"])
        displays.append(display);
    return true;
}

bool SimOptions::addDisplayOption(const std::string& text, std::string& error)
{
    std::istringstream pieces(text);
    std::string piece;
    std::getline(pieces, piece, ',');
    Json::Value display(Json::objectValue);
    display["ip"] = piece;
    Json::Value faults(Json::objectValue);
    while (std::getline(pieces, piece, ',')) {
        const size_t equals = piece.find('=');
        // A piece without '=', or with nothing before it, is refused; an empty value after the '='
        // is allowed.
        if (equals == std::string::npos || equals == 0) {
            error = "--display: expected key=value, got " + piece;
            return false;
        }
        const std::string key = piece.substr(0, equals);
        const Json::Value value = OptionValue(piece.substr(equals + 1));
        // answerFrom and udpAnswer keep their raw text, and so do the identity keys below, so a
        // serial or name made only of digits is not turned into a number.
        if (FaultNames().count(key))
            faults[key] = key == "answerFrom" || key == "udpAnswer" ? Json::Value(piece.substr(equals + 1)) : value;
        else if (key == "sn" || key == "udpSerial" || key == "name" || key == "model" || key == "controller")
            display[key] = piece.substr(equals + 1);
        else
            display[key] = value;
    }
    // faults is always set, as an empty object when none were given.
    display["faults"] = faults;
    displays.append(display);
    return true;
}
