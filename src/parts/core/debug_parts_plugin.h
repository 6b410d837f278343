// The debugger's parts plug-in, as the engine sees it: after every frame it
// may ask for the message queue as text. The debugger host, above the parts
// module, implements it and hands it in on attach (null on detach).
#pragma once

#include "foundation/interface.h"

namespace partsengine {

class IZelkParts : public IInterface {
public:
    // Whether the tool wants the message text now.
    virtual bool IsFlagASet() = 0;
    // Whether the text carries the user values.
    virtual bool IsFlagBSet() = 0;
    virtual void SendText(const char* text) = 0;

protected:
    ~IZelkParts() = default;
};

}  // namespace partsengine
