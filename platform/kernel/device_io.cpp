// The device namespace and user mode's handles on it: NT devices reached
// through their links, and 9x virtual devices loaded from the system directory.
#include "platform/kernel/device_io.h"

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/nt_kernel.h"
#include "platform/kernel/vxd_kernel.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane::kernel {
namespace {

constexpr std::string_view kUserPrefix = "\\\\.\\";
constexpr std::string_view kLinkPrefix = "\\DosDevices\\";
constexpr std::string_view kVxdSuffix = ".VXD";

// Successful calls leave the old value in place, so it means something only right after a failure
// on the same thread.
thread_local std::uint32_t lastError = 0;

// The descriptor points into the loaded image and must not be used after dlclose; `handles` counts
// the accepted opens not yet closed.
struct LoadedVxd {
    void* image = nullptr;
    const vxd::DeviceDescriptor* descriptor = nullptr;
    int handles = 0;
};

// Either `device` or `vxd` is set, and the request and close paths branch on `vxd`. The device
// pointer does not own its object; `devices` does.
struct OpenHandle {
    nt::DeviceObject* device = nullptr;        // NT device
    std::shared_ptr<LoadedVxd> vxd;            // or 9x virtual device
    std::string vxdName;
    bool deleteOnClose = false;
};

// A plain flag, readable after the namespace itself is gone.
bool tornDown = false;

struct Namespace {
    ~Namespace() { tornDown = true; }

    // Recursive because shutdownKernel calls closeHandle while holding it, and because a driver's
    // create or close routine, which runs under it, may call back into the functions below.
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<nt::DeviceObject>> devices; // by upper-case name
    std::map<std::string, std::string> links;                          // upper-case link -> device
    std::map<std::string, std::shared_ptr<LoadedVxd>> vxds;            // by upper-case file name
    std::map<Handle, OpenHandle> handles;
    // Values are not reused: the first handles are 0x40, 0x44 and 0x48, so a stale handle is not
    // mistaken for a newer one.
    Handle next = 0x40;
};

Namespace& names()
{
    static Namespace n;
    return n;
}

// Statuses without a case of their own, such as a name collision, end up as ERROR_GEN_FAILURE.
std::uint32_t errorOfStatus(nt::NTSTATUS status)
{
    switch (status) {
    case nt::STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case nt::STATUS_NOT_IMPLEMENTED:
    case nt::STATUS_INVALID_DEVICE_REQUEST: return ERROR_INVALID_FUNCTION;
    case nt::STATUS_INSUFFICIENT_RESOURCES: return ERROR_NOT_ENOUGH_MEMORY;
    case nt::STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
    }
}

// An empty slot in the driver's table counts as an unsupported request, which errorOfStatus turns
// into ERROR_INVALID_FUNCTION.
nt::NTSTATUS callDriver(nt::DeviceObject* device, nt::Irp& irp)
{
    const auto routine = device->driver->majorFunction[irp.majorFunction];
    if (!routine)
        return nt::STATUS_INVALID_DEVICE_REQUEST;
    return routine(device, &irp);
}

// The caller must hold the namespace mutex.
Handle addHandle(OpenHandle entry)
{
    auto& n = names();
    const Handle h = n.next;
    n.next += 4;
    n.handles.emplace(h, std::move(entry));
    return h;
}

std::uint32_t vxdControl(const LoadedVxd& v, std::uint32_t message, vxd::DiocParams* params)
{
    return v.descriptor->control(message, params);
}

// Called with the namespace mutex held. The first open loads the image and sends the init message;
// later opens find it under the upper-case key and send just their own DIOC_OPEN.
Handle openVxd(const std::string& fileName, std::uint32_t flags)
{
    auto& n = names();
    const std::string key = detail::upper(fileName);
    // The lookup inserts an empty entry for a new name, so the load failures below erase it again;
    // `loaded` dangles from then on.
    auto& loaded = n.vxds[key];
    if (!loaded) {
        const auto path = detail::systemDirectory() / fileName;
        void* image = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto* descriptor = image
            ? static_cast<const vxd::DeviceDescriptor*>(::dlsym(image, vxd::kDescriptorSymbol))
            : nullptr;
        if (!descriptor) {
            if (image)
                ::dlclose(image);
            n.vxds.erase(key);
            // After dlclose `image` is merely tested for null: a library that loaded but lacks the
            // descriptor symbol is a bad format, one that did not load is not found.
            setLastError(image ? ERROR_BAD_EXE_FORMAT : ERROR_FILE_NOT_FOUND);
            return kInvalidHandle;
        }
        auto v = std::make_shared<LoadedVxd>(LoadedVxd{image, descriptor, 0});
        if (vxdControl(*v, vxd::Sys_Dynamic_Device_Init, nullptr) != vxd::VXD_SUCCESS) {
            ::dlclose(image);
            n.vxds.erase(key);
            setLastError(ERROR_GEN_FAILURE);
            return kInvalidHandle;
        }
        loaded = std::move(v);
    }
    vxd::DiocParams open{vxd::DIOC_OPEN};
    if (vxdControl(*loaded, vxd::W32_DEVICEIOCONTROL, &open) != vxd::VXD_SUCCESS) {
        setLastError(ERROR_GEN_FAILURE);
        return kInvalidHandle;
    }
    ++loaded->handles;
    return addHandle(OpenHandle{nullptr, loaded, key, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0});
}

// The exit message has to go out before dlclose, since the control routine lives in the image.
void unloadVxd(const std::string& key)
{
    auto& n = names();
    const auto it = n.vxds.find(key);
    if (it == n.vxds.end())
        return;
    vxdControl(*it->second, vxd::Sys_Dynamic_Device_Exit, nullptr);
    ::dlclose(it->second->image);
    n.vxds.erase(it);
}

} // namespace

std::uint32_t getLastError()
{
    return lastError;
}

void setLastError(std::uint32_t error)
{
    lastError = error;
}

// Access, share mode and disposition are ignored. For an NT device the name goes through two maps:
// "\\.\COMX" becomes the link "\DosDevices\COMX", upper-cased for the lookup, and the link yields
// the key of the device.
Handle createFile(std::string_view name, std::uint32_t /*access*/, std::uint32_t /*shareMode*/,
                  std::uint32_t /*disposition*/, std::uint32_t flagsAndAttributes)
{
    if (name.substr(0, kUserPrefix.size()) != kUserPrefix || name.size() == kUserPrefix.size()) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return kInvalidHandle;
    }
    const std::string device(name.substr(kUserPrefix.size()));
    // Comes before the lookup, since the links to be found may be made by drivers this starts.
    detail::bootOnce();
    auto& n = names();
    std::lock_guard lock(n.mutex);
    if (device.size() > kVxdSuffix.size()
        && detail::sameName(std::string_view(device).substr(device.size() - kVxdSuffix.size()), kVxdSuffix))
        return openVxd(device, flagsAndAttributes);

    const auto link = n.links.find(detail::upper(std::string(kLinkPrefix) + device));
    // A missing link and a link whose device does not exist both give devices.end(), and so the
    // same error.
    const auto target = link == n.links.end() ? n.devices.end() : n.devices.find(link->second);
    if (target == n.devices.end()) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return kInvalidHandle;
    }
    nt::Irp irp;
    irp.majorFunction = nt::IRP_MJ_CREATE;
    // The driver may refuse the open; a handle is made only once it has accepted.
    const nt::NTSTATUS status = callDriver(target->second.get(), irp);
    if (!nt::ntSuccess(status)) {
        setLastError(errorOfStatus(status));
        return kInvalidHandle;
    }
    return addHandle(OpenHandle{target->second.get(), nullptr, {}, false});
}

// The entry is copied out under the mutex and the request runs without it, so a slow request does
// not hold up other threads' opens and closes.
bool deviceIoControl(Handle handle, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                     std::uint32_t outSize, std::uint32_t* bytesReturned)
{
    OpenHandle entry;
    {
        auto& n = names();
        std::lock_guard lock(n.mutex);
        const auto it = n.handles.find(handle);
        if (it == n.handles.end()) {
            setLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        entry = it->second;
    }
    if (bytesReturned)
        *bytesReturned = 0;
    if ((!in && inSize) || (!out && outSize)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (entry.vxd) {
        std::uint32_t returned = 0;
        // A virtual device works directly on the caller's buffers, unlike the NT path below, which
        // goes through a copy.
        vxd::DiocParams params{code, const_cast<void*>(in), inSize, out, outSize, &returned};
        const std::uint32_t result = vxdControl(*entry.vxd, vxd::W32_DEVICEIOCONTROL, &params);
        if (bytesReturned)
            *bytesReturned = returned;
        if (result != vxd::VXD_SUCCESS) {
            // The virtual device's own result becomes the last error without translation, and the
            // byte count is passed on even then.
            setLastError(result);
            return false;
        }
        return true;
    }
    // Buffered transfer: one system buffer, input copied in, output copied out.
    std::vector<std::uint8_t> system(std::max(inSize, outSize));
    // One buffer serves both directions, so it has the larger size: 8 bytes in and 4 out take 8.
    // The check keeps a null `in` away from memcpy.
    if (inSize)
        std::memcpy(system.data(), in, inSize);
    nt::Irp irp;
    irp.majorFunction = nt::IRP_MJ_DEVICE_CONTROL;
    irp.ioControlCode = code;
    irp.systemBuffer = system.empty() ? nullptr : system.data();
    irp.inputBufferLength = inSize;
    irp.outputBufferLength = outSize;
    const nt::NTSTATUS status = callDriver(entry.device, irp);
    if (!nt::ntSuccess(status)) {
        setLastError(errorOfStatus(status));
        return false;
    }
    // Limits what the driver claims to the caller's buffer: 16 reported for a 10-byte buffer
    // copies and returns 10.
    const std::uint32_t copied = std::min(irp.information, outSize);
    if (copied)
        std::memcpy(out, system.data(), copied);
    if (bytesReturned)
        *bytesReturned = copied;
    return true;
}

bool closeHandle(Handle handle)
{
    auto& n = names();
    std::lock_guard lock(n.mutex);
    const auto it = n.handles.find(handle);
    if (it == n.handles.end()) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Copied first because the erase destroys the entry. With the handle already gone from the
    // table, a close routine that calls back in cannot close it twice.
    OpenHandle entry = it->second;
    n.handles.erase(it);
    if (entry.vxd) {
        vxd::DiocParams close{vxd::DIOC_CLOSEHANDLE};
        vxdControl(*entry.vxd, vxd::W32_DEVICEIOCONTROL, &close);
        // The flag of the handle closed last decides. If a delete-on-close handle closes while
        // another is open, the count goes from 2 to 1 and the image stays; it then stays loaded if
        // the other lacks the flag.
        if (--entry.vxd->handles == 0 && entry.deleteOnClose)
            unloadVxd(entry.vxdName);
        return true;
    }
    nt::Irp irp;
    irp.majorFunction = nt::IRP_MJ_CLOSE;
    // The driver's status is ignored: the handle is closed in either case.
    callDriver(entry.device, irp);
    return true;
}

// Reads the flag without calling names(), whose static object may already be destroyed.
bool namespaceTornDown()
{
    return tornDown;
}

void shutdownKernel()
{
    auto& n = names();
    {
        std::lock_guard lock(n.mutex);
        // Handles are listed first because closeHandle erases from the map being walked.
        std::vector<Handle> open;
        for (const auto& h : n.handles)
            open.push_back(h.first);
        for (const Handle h : open)
            closeHandle(h);
        // Listed after the closes, which may already have unloaded delete-on-close devices.
        std::vector<std::string> loaded;
        for (const auto& v : n.vxds)
            loaded.push_back(v.first);
        for (const auto& key : loaded)
            unloadVxd(key);
    }
    // Comes last because closing an NT handle calls into its driver; the mutex has been released
    // by now.
    detail::unloadAllDrivers();
}

namespace nt {

// The namespace owns the new object, and the pointer handed out stays valid until ioDeleteDevice.
// On a name collision `*device` is left untouched.
NTSTATUS ioCreateDevice(DriverObject* driver, std::string_view deviceName, DeviceObject** device)
{
    auto& n = names();
    std::lock_guard lock(n.mutex);
    const std::string key = detail::upper(deviceName);
    if (n.devices.count(key))
        return STATUS_OBJECT_NAME_COLLISION;
    auto object = std::make_unique<DeviceObject>();
    object->driver = driver;
    object->name = std::string(deviceName);
    *device = object.get();
    n.devices.emplace(key, std::move(object));
    return STATUS_SUCCESS;
}

void ioDeleteDevice(DeviceObject* device)
{
    if (!device)
        return;
    auto& n = names();
    std::lock_guard lock(n.mutex);
    // Handles still open on the device are dropped without IRP_MJ_CLOSE, and a later closeHandle
    // on them fails with ERROR_INVALID_HANDLE. This must precede the next erase, which frees the
    // device.
    std::erase_if(n.handles, [&](const auto& h) { return h.second.device == device; });
    n.devices.erase(detail::upper(device->name));
}

// The target need not exist yet, since createFile resolves it at each open.
NTSTATUS ioCreateSymbolicLink(std::string_view linkName, std::string_view deviceName)
{
    auto& n = names();
    std::lock_guard lock(n.mutex);
    const std::string key = detail::upper(linkName);
    if (n.links.count(key))
        return STATUS_OBJECT_NAME_COLLISION;
    n.links.emplace(key, detail::upper(deviceName));
    return STATUS_SUCCESS;
}

// Open handles keep working because they hold the device itself, not the link.
NTSTATUS ioDeleteSymbolicLink(std::string_view linkName)
{
    auto& n = names();
    std::lock_guard lock(n.mutex);
    return n.links.erase(detail::upper(linkName)) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

} // namespace nt

} // namespace korvane::kernel
