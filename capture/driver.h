#pragma once

#include <string>

// A capture driver: what the capture manager opens to find adapters. The
// base answers as a driver that has nothing to open; CDriverNT, over the
// capture back end or the capture starter, is the one the program opens.
class CDriver {
  public:
    virtual ~CDriver() = default;

    virtual bool Open() { return true; }
    virtual bool Close() { return true; }
    virtual bool Enable() = 0;
    virtual bool Disable() = 0;
    // The base name of the adapter devices, numbered 0..9.
    virtual std::string GetDeviceName() const { return {}; }
    virtual void DeleteWrittenFile() {}

    bool IsOpen() const { return open_; }

  protected:
    bool open_ = false;
};
