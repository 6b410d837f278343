// Resume saves: the whole script machine frozen at the call that asked for
// it (code position, value stack, the four call stacks and the heap) and put
// back by a load, after which the script continues right after that call.
//
// Code positions are stored as function signature, offset inside the
// function and the function's checksum, so that a save survives a rebuilt
// code file as long as the functions it reaches keep their names and code.
//
// A load reads and checks the whole image, builds the heap aside and only
// then replaces the machine's registers, stacks and heap: a refused image
// leaves the machine exactly as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace vant3vm {

class CStrellVM;
class CMemoryStorage;
class CFixedIntStack;
class IVMArray;

// One save or one load.
class CResumeFile {
public:
    static constexpr int32_t kVersion = 14;
    // Images written by the comment function alone; readable for their
    // comments, never loadable.
    static constexpr int32_t kCommentVersion = 7;
    // A save's comments are a few lines (a slot's title, a date): at most
    // this many, and this much text together, are read or written. Packed
    // zeros state millions of empty comments in a few kilobytes, each a
    // string for the reader and another in the script's array.
    static constexpr int32_t kMaxComments = 4096;
    static constexpr size_t kMaxCommentBytes = size_t{1} << 20;

    // Writes the machine as it is now under the name (compressed), keeping
    // the comments of an image of the same key already there.
    bool Save(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store);
    // On success the machine's code position, stacks and heap are those of
    // the image; on failure nothing of the machine has changed, and the
    // file is kept aside at its next write.
    bool Load(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store);

    // Set when a function the image reaches has other code now.
    bool IsCrcMismatch() const { return m_crcMismatch != 0; }
    const std::string& GetCrcMessage() const { return m_crcMessage; }

private:
    bool LoadWhole(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store);
    bool ReadCodePosition(fileimage::CFileImageAnalyser& image, CStrellVM& vm, int32_t& offset);
    bool ReadReturnStack(fileimage::CFileImageAnalyser& image, CStrellVM& vm, CFixedIntStack& stack);

    int32_t m_crcMismatch = 0;
    std::string m_crcMessage;
};

// Installs SystemResumeSave and SystemResumeLoad as the call instruction's
// functions 0 and 1 of library 0.
void InstallResumeCalls();

// The call instruction's library 0 functions 0 and 1: they take their
// arguments off the value stack and push their result themselves.
void SystemResumeSave(CStrellVM& vm);
void SystemResumeLoad(CStrellVM& vm);

// The comment list of an image of that key (version 7 or more); the list is
// cleared first and holds what was read before a failure. A list past the
// comments' limits is refused, before the comment that passes them is
// copied, with a line naming the file; so is an image holding one, by
// Load and by the comment writer.
bool ReadResumeComments(const std::string& name, const std::string& key, std::vector<std::string>& comments,
                        CMemoryStorage& store);
// Replaces the comments of an image of that key, keeping the rest; where no
// file of that name exists, writes an image of comments alone. A file that
// exists but is no image of that key is left untouched and gives false, and
// so are comments past the limits the reader keeps to.
bool WriteResumeComments(const std::string& name, const std::string& key, const std::vector<std::string>& comments,
                         CMemoryStorage& store);

// The system library's functions 7 and 8, with their arguments taken: the
// texts of every element of `comments` become the image's comments; the
// image's comments become the elements of `comments` (freed first, then
// allocated to their count). Failures of the array are raised as errors of
// the instruction and give false.
bool ResumeWriteComments(CStrellVM& vm, const std::string& key, const std::string& name, IVMArray* comments);
bool ResumeReadComments(CStrellVM& vm, const std::string& key, const std::string& name, IVMArray* comments);

}  // namespace vant3vm
