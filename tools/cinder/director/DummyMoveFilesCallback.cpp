/*
 * One shared do-nothing callback, built on first use and kept until exit.
 */
#include "cinder/director/DummyMoveFilesCallback.h"

namespace ZEL {

DummyMoveFilesCallback& DummyMoveFilesCallback::Instance()
{
    static DummyMoveFilesCallback instance;
    return instance;
}

}  // namespace ZEL
