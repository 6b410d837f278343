#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/ain_file.h"
#include "vm/fixed_int_stack.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/opcodes.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"
#include "tools/ain/ain_builder.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::Cp;

// Returns 0 and touches nothing else, so tests can put declarations or functions in front of it
// and still have a valid program.
const char* const kSimpleMain = R"(
function int main()
    Push 0
    Return
end
)";

// ---- Init failures

TEST(VMInit, EachMissingServiceFailsWithItsText) {
    // Each row withholds one service from an otherwise complete system.
    struct SCase {
        const char* name;
        GUID missing;
        std::vector<std::string> texts;
    };
    // The two texts tell the stages of Init apart: a missing service from the first five rows
    // gives only the interface text, one from the last three only the general failure text.
    const std::string interface = "MainSystemからインターフェイスの获取に失敗しました";
    const std::string init = "VMの初始化に失敗しました";
    const SCase cases[] = {
        {"pump", kIID_IWinMsg, {interface}},
        {"shutdown", kIID_IShutdown, {interface}},
        {"paths", kIID_IDodudPath, {interface}},
        {"ini", kIID_IVant0Ini, {interface}},
        {"debug mode", kIID_IDebugMode, {interface}},
        {"ini 2", kIID_IVant0Ini2, {init}},
        {"debug file", kIID_IDebugFile, {init}},
        {"game version", kIID_IGameVersion, {init}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.WriteCode(kSimpleMain);
        EXPECT_FALSE(f.Init({c.missing}));
        EXPECT_EQ(f.dialogs.Texts(), c.texts);
        // Whichever service is missing, Init gives up before module initialisation is called.
        EXPECT_EQ(f.services.initModules.calls, 0);
    }
}

TEST(VMInit, WithoutModuleInitialisationNothingIsLookedUp) {
    CVMFixture f;
    f.WriteCode(kSimpleMain);
    f.services.RegisterWith(f.system);
    // Goes to the machine's own Init so that the second argument can be null. All services are
    // registered, so a lookup could succeed, and the count of 0 below shows that the argument is
    // refused before the first one.
    EXPECT_FALSE(f.Vm().Init(&f.system, nullptr));
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"MainSystemからインターフェイスの获取に失敗しました"});
    EXPECT_EQ(f.system.LookupCount(kIID_IWinMsg), 0);
}

// A code file of main and the given functions (no body of their own), which
// the assembler cannot write: it adds the required functions itself.
std::string FileWith(const std::vector<aintools::SFunctionRecord>& functions) {
    aintools::CAinBuilder builder;
    // The only code in the file is main's Push 0 and Return. The functions passed in get a record
    // and nothing else, which is enough because Init checks them by name, parameter types and
    // return type.
    builder.Emit(EOpcode::Push, {0});
    builder.Emit(EOpcode::Return);
    aintools::SFunctionRecord main;
    main.name = "main";
    main.returnType = aintools::MakeType(kTypeInt);
    builder.SetMainFunction(builder.AddFunction(main));
    for (const aintools::SFunctionRecord& function : functions) builder.AddFunction(function);
    const std::vector<uint8_t> file = builder.Build();
    // Built from iterators and not from a character pointer, because the file is binary and a
    // string made from a pointer would end at its first zero byte.
    return std::string(file.begin(), file.end());
}

// Makes a function record with parameters named p0, p1 and so on, one for each type code. The
// codes {int, int, string} give p0 to p2. AppendParameter is handed both the variable list and the
// parameter count, so the two stay in step.
aintools::SFunctionRecord Record(const std::string& name, int32_t returnCode, const std::vector<int32_t>& codes) {
    aintools::SFunctionRecord record;
    record.name = name;
    record.returnType = aintools::MakeType(returnCode);
    for (size_t i = 0; i < codes.size(); ++i) {
        aintools::AppendParameter(record.variables, record.parameterCount,
                                  {"p" + std::to_string(i), "", aintools::MakeType(codes[i])});
    }
    return record;
}

TEST(VMInit, CodeFileFailuresShowTheirTextsInOrder) {
    const std::string init = "VMの初始化に失敗しました";
    // The form of message that Init accepts. The later rows include it so that the check gets past
    // message and reaches the function they are about.
    const aintools::SFunctionRecord message = Record("message", kTypeVoid, {kTypeInt, kTypeInt, kTypeString});
    struct SCase {
        const char* name;
        std::string file;
        std::vector<std::string> texts;
    };
    // Each row gets one check further than the one before: the parameters of message, the presence
    // of the speed rate, its return type, then the parameters of the colour function. The first
    // failed check stops Init, so a row shows its own text followed by the general one.
    const SCase cases[] = {
        {"a message function of three ints", FileWith({Record("message", kTypeVoid, {kTypeInt, kTypeInt, kTypeInt})}),
         {"函数【 message 】の信息获取に失敗しました", init}},
        {"no speed rate", FileWith({message}),
         {"函数【 message::detail::GetMessageSpeedRate 】の信息获取に失敗しました", init}},
        {"a speed rate returning int",
         FileWith({message, Record("message::detail::GetMessageSpeedRate", kTypeInt, {})}),
         {"函数【 message::detail::GetMessageSpeedRate 】の戻り值の型が一致しません\n要求型 = 11, 実装型 = 10",
          init}},
        {"colours passed by value",
         FileWith({message, Record("message::detail::GetMessageSpeedRate", kTypeFloat, {}),
                   Record("message::detail::GetReadMessageTextColor", kTypeVoid, {kTypeInt, kTypeInt, kTypeInt})}),
         {"函数【 message::detail::GetReadMessageTextColor 】の信息获取に失敗しました", init}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.dir.WriteFile("code.ain", c.file);
        EXPECT_FALSE(f.Init());
        EXPECT_EQ(f.dialogs.Texts(), c.texts);
    }

    // A missing code file: the loader's own text, then the two of Init.
    CVMFixture f;
    // No code file was written for this fixture. The loader's text comes first and is only
    // counted, while the two that Init adds are compared word for word.
    EXPECT_FALSE(f.Init());
    const std::vector<std::string> texts = f.dialogs.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "AIN文件【 " + vmtest::Utf8(f.services.ini.codeName) + " 】の解析に失敗しました");
    EXPECT_EQ(texts[2], init);
}

TEST(VMInit, DebugModeNeedsTheDebugFilesFunctionCount) {
    const int count = vmtest::CountFunctions(kSimpleMain);
    // One matching count and one that is too high by one; only the match may initialise.
    for (const int reported : {count, count + 1}) {
        CVMFixture f;
        f.services.debugMode.on = true;
        f.services.debugFile.functionCount = reported;
        f.WriteCode(kSimpleMain);
        EXPECT_EQ(f.Init(), reported == count);
        const std::string code = vmtest::Utf8(f.services.ini.codeName);
        // Drops the three letters of the extension but keeps the dot, so a name like code.ain
        // becomes code.DebugA.
        const std::string debugInfo = code.substr(0, code.size() - 3) + "DebugA";
        const std::vector<std::string> texts =
            reported == count ? std::vector<std::string>{}
                              : std::vector<std::string>{"デバッグ情報文件【 " + debugInfo + " 】\n与代码文件【 " + code +
                                                             " 】不一致",
                                                         "VMの初始化に失敗しました"};
        EXPECT_EQ(f.dialogs.Texts(), texts);
    }
    // Outside debug mode the count is not compared.
    CVMFixture f;
    f.services.debugFile.functionCount = count + 5;
    f.Start(kSimpleMain);
}

TEST(VMInit, FailingModuleInitialisationFailsSilently) {
    CVMFixture f;
    f.WriteCode(kSimpleMain);
    f.services.initModules.result = false;
    EXPECT_FALSE(f.Init());
    EXPECT_EQ(f.services.initModules.calls, 1);
    // Unlike the other failures, this one adds no text of the machine's own. The caller learns of
    // it only from the false result.
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(VMInit, MainMustExistAndTakeNoArguments) {
    struct SCase {
        const char* name;
        const char* source;
        std::string text;
    };
    // The first program declares that it has no main, which reaches the machine as function number
    // -1, the number shown in the text. The second has a main with one parameter, and the text
    // reports that count. Both are found during Init, not at the first instruction.
    const SCase cases[] = {
        {"no main", "main none\nfunction int f()\n Push 0\n Return\nend\n",
         "【 CreateMainFunc 】命令\n存在不函数を获取しようとしました\n函数编号 = -1"},
        // Nothing was pushed that main could take as its argument.
        {"main with a parameter", "function int main(int a)\n Push 0\n Return\nend\n",
         "【 CreateMainFunc 】命令\nmain函数に引数を指定することはできません\n引数の数 = 1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVMFixture f;
        f.WriteCode(c.source);
        EXPECT_FALSE(f.Init());
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
    }
}

TEST(VMInit, SuccessSetsTheVersionAndPreparesMain) {
    CVMFixture f;
    // A leftover file from an earlier session. Its absence further down shows that a successful
    // Init deletes it.
    f.dir.WriteFile("SaveData/SystemSuspend.asd", "old");
    f.Start("gameversion 1234\n" + std::string(kSimpleMain));
    EXPECT_EQ(f.services.gameVersion.setVersions, std::vector<int>{1234});
    EXPECT_EQ(f.services.initModules.calls, 1);
    EXPECT_FALSE(f.dir.Exists("SaveData/SystemSuspend.asd"));
    CStrellVM& vm = f.Vm();
    EXPECT_TRUE(vm.IsRunning());
    EXPECT_EQ(vm.GetRunState(), CStrellVM::kRun);
    // Main is prepared but not started: the offset is that of its first instruction, which waits
    // for Run.
    EXPECT_EQ(vm.GetCodeOffset(), vm.GetAinFile().functions[vm.GetAinFile().mainFunction].address);
    // The globals' marker, then main's frame over the bottom local page -1.
    EXPECT_EQ(vm.GetCallKindStack().GetDepth(), 2);
    // At counts from the bottom, so index 0 is the entry that was pushed first.
    EXPECT_EQ(vm.GetCallKindStack().At(0), 4);
    EXPECT_EQ(vm.GetLocalPageStack().At(0), -1);
    EXPECT_EQ(vm.GetReturnStack().Top(), -1);
    // The required functions are kept in the order in which Init checks them, message first and
    // the speed rate second.
    ASSERT_EQ(vm.GetRequiredFunctions().size(), 3u);
    EXPECT_EQ(vm.GetRequiredFunctions()[1]->name, "message::detail::GetMessageSpeedRate");
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(VMInit, TheGlobalConstructorRunsOnlyWhenDefined) {
    // The function named "0" acts as the constructor of the globals. PushGlobalPage and Push 0
    // select slot 0 of the global page, and 42 is the value assigned to it.
    const std::string constructor = R"(
global int g
function void "0"()
    PushGlobalPage
    Push 0
    Push 42
    Assign 1
    Pop
    Return
end
)";
    for (const bool defined : {true, false}) {
        SCOPED_TRACE(defined);
        CVMFixture f;
        // Both programs declare g, but only the first defines function "0". Without it g keeps 0
        // and Init still succeeds.
        f.Start(defined ? constructor + kSimpleMain : "global int g\n" + std::string(kSimpleMain));
        // Run has not been called yet, so a 42 here means that the constructor ran to its end
        // inside Init.
        EXPECT_EQ(f.Global(0), defined ? 42 : 0);
        EXPECT_TRUE(f.Vm().IsRunning());
        // The bottom -1 and main's frame. The constructor's own frame must be gone by now, or the
        // depth would be 3.
        EXPECT_EQ(f.Vm().GetLocalPageStack().GetDepth(), 2);
    }
}

TEST(VMInit, AnErrorInTheGlobalConstructorLeavesTheMachineHalted) {
    CVMFixture f;
    // The .op 2 line makes the machine raise an error inside the constructor, before main could be
    // started.
    f.Start("function void \"0\"()\n .op 2\n Return\nend\n" + std::string(kSimpleMain));
    EXPECT_TRUE(f.Vm().IsHalted());
    EXPECT_FALSE(f.Vm().IsRunning());
    // The pump reports quitting at its first call. A halted machine keeps pumping, so Run would
    // not return otherwise.
    f.services.winMsg.trueAnswers = 0;
    f.Vm().Run();
    // The text comes from the constructor's error. Running the halted machine adds no second one.
    ASSERT_EQ(f.dialogs.Texts().size(), 1u);
}

TEST(VMInit, BreakFileHoldsTheFirstInstruction) {
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        CVMFixture f;
        // The file is empty, so its mere presence is what makes the machine start with the go flag
        // cleared.
        f.dir.WriteFile("Break.Inf", "");
        f.services.debugMode.on = debug;
        f.services.debugFile.functionCount = vmtest::CountFunctions(kSimpleMain);
        f.Start(kSimpleMain);
        CStrellVM& vm = f.Vm();
        EXPECT_FALSE(vm.GetGoFlag());
        EXPECT_EQ(vm.GetRunState(), debug ? CStrellVM::kDebugLoop : CStrellVM::kRun);
        const int32_t start = vm.GetCodeOffset();
        // The pump answers true three times and then reports quitting, which ends Run with the go
        // flag still clear.
        f.services.winMsg.trueAnswers = 3;
        vm.Run();
        // Nothing ran: the first instruction waited for the go flag until
        // the window quit.
        EXPECT_EQ(vm.GetCodeOffset(), start + 2);
        EXPECT_TRUE(f.Stack().empty());
        EXPECT_TRUE(f.dialogs.Texts().empty());
        EXPECT_EQ(vm.GetRunState(), CStrellVM::kStop);
        EXPECT_GT(CVMFixture::idleWaits, 0);
    }
}

// ---- run loops

TEST(VMRun, TheDebugLoopPumpsEveryThirtySecondPass) {
    // Forty pushes and a Return, 41 instructions in all. That is more than fit before the first
    // pump and fewer than fit before the second, so one pump falls in the middle of main and the
    // rest after its end.
    std::string source = "function int main()\n";
    for (int i = 0; i < 40; ++i) source += " Push " + std::to_string(i) + "\n";
    source += " Return\nend\n";
    CVMFixture f;
    f.Start(source);
    std::vector<size_t> stackAtPump;
    // The fourth pump answers false and ends the run.
    f.services.winMsg.hook = [&](bool) {
        stackAtPump.push_back(f.Stack().size());
        return stackAtPump.size() < 4;
    };
    // Set by hand, because without debug mode the machine starts in kRun and would not use the
    // debug loop.
    f.Vm().SetRunState(CStrellVM::kDebugLoop);
    f.Vm().Run();
    // Passes 1 to 31 executed an instruction each; from pass 64 on main had
    // ended (its result dropped) and the halted machine waited after each
    // pump.
    EXPECT_EQ(stackAtPump, (std::vector<size_t>{31, 39, 39, 39}));
    EXPECT_EQ(f.services.winMsg.callsWithBreakOnInput, 4);
    // The first pump found main still running and the fourth ended the loop, so only the second
    // and third were followed by a wait.
    EXPECT_EQ(CVMFixture::idleWaits, 2);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
}

TEST(VMRun, RunUntilStopsOnlyAtSystemFunctionTwo) {
    CVMFixture f;
    f.Start(R"(
function int main()
    Push 1
    CallHll 0, 2, 0
    Push 2
    Return
end
)");
    CStrellVM& vm = f.Vm();
    const int32_t start = vm.GetCodeOffset();
    // Unlike Run, this stops in front of one particular call, CallHll with library 0 and function
    // 2, and leaves the state at kRun so that the machine can go on.
    vm.RunUntil();
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{1});
    // ip stands on the third operand; the call was not executed.
    EXPECT_EQ(vm.GetCodeOffset(), start + 6 + 2 + 8);
    EXPECT_TRUE(f.dialogs.Texts().empty());
    EXPECT_EQ(vm.GetRunState(), CStrellVM::kRun);

    // Other library or function numbers are executed.
    for (const char* call : {"CallHll 0, 1, 0", "CallHll 1, 2, 0"}) {
        SCOPED_TRACE(call);
        CVMFixture g;
        g.Start(std::string("function int main()\n ") + call + "\n Push 2\n Return\nend\n");
        const int32_t first = g.Vm().GetCodeOffset();
        g.Vm().RunUntil();
        // A CallHll is 14 bytes long, two of opcode and three operands of four, so the machine has
        // got past all of it.
        EXPECT_GE(g.Vm().GetCodeOffset(), first + 14);
        EXPECT_FALSE(g.dialogs.Texts().empty());
    }
}

TEST(VMRun, YieldStopsWhenThePumpReportsQuitting) {
    CVMFixture f;
    f.Start(kSimpleMain);
    // The first pump call answers true and the second false, so the first Yield keeps the machine
    // in kRun and the second stops it. The argument of Yield is passed on to the pump, which is
    // why just one call is counted with break on input.
    f.services.winMsg.trueAnswers = 1;
    f.Vm().Yield(false);
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kRun);
    f.Vm().Yield(true);
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
    EXPECT_EQ(f.services.winMsg.calls, 2);
    EXPECT_EQ(f.services.winMsg.callsWithBreakOnInput, 1);
    // Once stopping, errors are silent.
    EXPECT_FALSE(f.Vm().RaiseError("late"));
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

// ---- look-ups

TEST(VMInit, RequiredFunctionChecksRefuseOptionalsBeforeCounting) {
    CVMFixture f;
    f.Start("function void opt(int a, int b)\n Return\nend\n" + std::string(kSimpleMain));
    CAinFile& ain = f.Vm().GetAinFile();
    // A function found under the signature with an optional parameter code,
    // whose parameter count would not match either.
    int32_t number = -1;
    ASSERT_TRUE(ain.FindFunctionIndex("opt(int, int)", number));
    // Plants a signature entry that leads to opt, since the real one is opt(int, int) and the
    // look-up would fail first. Now both the optional type and the parameter count are wrong, and
    // the text shown tells which check comes first.
    ain.functionsBySignature[ain.FormatSignatureFromCodes("opt", {kTypeOptional})] = number;
    EXPECT_FALSE(f.Vm().AddRequiredFunction("opt", 0, {kTypeOptional}));
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{
                  "函数【 opt 】の引数の型にnull許容型が指定されましたが、この型は利用できません"});

    struct SCase {
        int32_t returnCode;
        std::vector<int32_t> codes;
        const char* text;  // null: accepted
    };
    // The first row matches opt and is accepted. The second asks for an int result where opt
    // returns nothing. The third gives one parameter type instead of two, so no function is found
    // under that signature.
    const SCase cases[] = {
        {0, {kTypeInt, kTypeInt}, nullptr},
        {10, {kTypeInt, kTypeInt}, "函数【 opt 】の戻り值の型が一致しません\n要求型 = 10, 実装型 = 0"},
        {0, {kTypeInt}, "函数【 opt 】の信息获取に失敗しました"},
    };
    for (const SCase& c : cases) {
        // Cleared for each row, so that a text left by the row before is not compared again.
        f.dialogs.shown.clear();
        EXPECT_EQ(f.Vm().AddRequiredFunction("opt", c.returnCode, c.codes), c.text == nullptr);
        EXPECT_EQ(f.dialogs.Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    }
    // The three functions that Init requires and the one accepted row. The refused requests left
    // nothing behind.
    EXPECT_EQ(f.Vm().GetRequiredFunctions().size(), 4u);
}

TEST(VMInit, ParameterTypesStepOverPlaceholderWords) {
    CVMFixture f;
    f.Start(R"(
function void f(int a, ref int b, string c, float& d, bool e)
    Return
end
)" + std::string(kSimpleMain));
    std::vector<int32_t> codes;
    // A reference such as ref int takes two words, so the function's variable list has a
    // placeholder after it. Only the real parameters may show up: five declared, five codes.
    ASSERT_TRUE(f.Vm().GetParameterTypes("f", codes));
    EXPECT_EQ(codes, (std::vector<int32_t>{kTypeInt, kTypeRefInt, kTypeString, kTypeRefFloat, kTypeBool}));
    EXPECT_FALSE(f.Vm().GetParameterTypes("nothing", codes));
    // Arguments are numbered as declared, not by word. Counting words would put c at 3, because
    // the reference b takes up both 1 and 2.
    const std::vector<std::pair<int32_t, const char*>> arguments = {{0, "a"}, {1, "b"}, {2, "c"}, {4, "e"}};
    for (const auto& [n, name] : arguments) {
        const SVariable* variable = f.Vm().GetArgumentVariable("f", n);
        ASSERT_NE(variable, nullptr) << n;
        EXPECT_EQ(variable->name, name);
    }
    // The function has five parameters, so 5 is the first number past the end. It gives null, as a
    // negative number does.
    EXPECT_EQ(f.Vm().GetArgumentVariable("f", 5), nullptr);
    EXPECT_EQ(f.Vm().GetArgumentVariable("f", -1), nullptr);
}

TEST(VMInit, FoldersAndNamesComeFromTheServices) {
    CVMFixture f;
    // Set before Start, because the machine takes its names and folders from the services while it
    // initialises.
    f.services.ini.gameName = Cp("ゲーム");
    f.services.ini.saveFolder = "Saves";
    f.Start(kSimpleMain);
    // The save folder is appended to the user data folder as it is, with no separator put in
    // between.
    EXPECT_EQ(f.Vm().GetSaveFolderPath(), f.services.paths.userDataFolder + "Saves");
    EXPECT_EQ(f.Vm().GetGameName(), Cp("ゲーム"));
}

TEST(VMInit, QueryInterfaceGivesTheMachinesViews) {
    CVMFixture f;
    CStrellVM& vm = f.Vm();
    EXPECT_EQ(vm.QueryInterface(GUID{}), nullptr);
    // The view of the globals depends on a global page, which is created by Start. The same id is
    // asked again afterwards and then gives the one global g.
    EXPECT_EQ(vm.QueryInterface(kIID_IVMGlobal), nullptr);  // no global page yet
    EXPECT_NE(vm.QueryInterface(kIID_IErrorMsgBox), nullptr);
    f.Start("global int g\n" + std::string(kSimpleMain));
    auto* global = static_cast<IVMGlobal*>(vm.QueryInterface(kIID_IVMGlobal));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetCount(), 1);

    // The error box reports a continuable error.
    f.dialogs.answers.push_back(platform::VMErrorChoice::Continue);
    static_cast<IErrorMsgBox*>(vm.QueryInterface(kIID_IErrorMsgBox))->Show(nullptr);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{""});
    EXPECT_TRUE(vm.IsRunning());
}

// ---- value-stack operations

TEST(VMStack, WordsArePushedAndPoppedWithTheFirstOnTop) {
    // Words go in from last to first, so the first array element ends up on top: {1, 2, 3} lies on
    // the stack as 3, 2, 1 from the bottom. Popping fills the array from the top down and so
    // restores the original order.
    CVMFixture f;
    CStrellVM& vm = f.Vm();
    const int32_t words[] = {1, 2, 3};
    ASSERT_TRUE(vm.PushWords(words, 3));
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{3, 2, 1}));
    int32_t out[3] = {};
    // One word more than the stack holds. The call fails without taking anything, as the next pop
    // still finds 1 and 2.
    EXPECT_FALSE(vm.PopWords(out, 4));
    ASSERT_TRUE(vm.PopWords(out, 2));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>{3});

    // Growth past the first buffer keeps every word.
    std::vector<int32_t> many(CStrellVM::kInitialStackWords + 10);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i);
    ASSERT_TRUE(vm.PushWords(many.data(), static_cast<int32_t>(many.size())));
    std::vector<int32_t> back(many.size());
    ASSERT_TRUE(vm.PopWords(back.data(), static_cast<int32_t>(back.size())));
    EXPECT_EQ(back, many);
}

TEST(VMStack, ValueWordsFollowTheTypesSlotCount) {
    CVMFixture f;
    CStrellVM& vm = f.Vm();
    CObjType refInt(kTypeRefInt);
    const int32_t words[] = {7, 8};
    // The order is the reverse of PushWords: the first word goes in first and the second ends on
    // top. Values must therefore be taken off with PopValueWords, which gives 7 and 8 back in
    // their places.
    ASSERT_TRUE(vm.PushValueWords(refInt, words));
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{7, 8}));
    int32_t out[2] = {};
    ASSERT_TRUE(vm.PopValueWords(refInt, out));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    // Void has no slots, so there is nothing to read through the null pointer and the call
    // succeeds. Popping an int from the now empty stack fails.
    EXPECT_TRUE(vm.PushValueWords(CObjType(kTypeVoid), nullptr));
    EXPECT_TRUE(f.Stack().empty());
    EXPECT_FALSE(vm.PopValueWords(CObjType(kTypeInt), out));
}

TEST(VMStack, ReleasingValueWordsDropsOnlyOwnedPages) {
    CVMFixture f;
    CPageTable& table = f.Vm().GetPageTable();
    // An optional string is passed as two words, the page and then a flag that is 1 when the value
    // is empty. The page may be released only when the flag is 0.
    CObjType optionalString(kTypeOptional);
    optionalString.subTypes.push_back(CObjType(kTypeString));
    struct SCase {
        const char* name;
        CObjType type;
        int32_t emptyFlag;
        bool result;
        bool released;
    };
    // Only a string or a present optional string owns its page. A ref string merely refers to one,
    // and an int that happens to equal a page number must not be taken for one. The unknown code
    // is the only row that fails, and it too leaves the page alone.
    const SCase cases[] = {
        {"string", CObjType(kTypeString), 0, true, true},
        {"ref string", CObjType(kTypeRefString), 0, true, false},
        {"present optional string", optionalString, 0, true, true},
        {"empty optional string", optionalString, 1, true, false},
        {"int", CObjType(kTypeInt), 0, true, false},
        {"unknown code", CObjType(95), 0, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t page = table.CreateStringPage("x");
        // A second reference keeps the page alive even when the call releases one, so its count
        // can still be read afterwards.
        ASSERT_TRUE(table.AddRef(page));
        const int32_t words[] = {page, c.emptyFlag};
        EXPECT_EQ(f.Vm().ReleaseValueWords(c.type, words), c.result);
        EXPECT_EQ(table.GetPage(page)->GetRefCount(), c.released ? 1 : 2);
        table.Release(page);
        // Gives back the reference the call left in place, so that the page is gone at the end of
        // every row.
        if (!c.released) table.Release(page);
        EXPECT_FALSE(table.Exists(page));
    }
}

// ---- the call stacks' image

TEST(FixedIntStack, ImagesRoundTripAndBadOnesAreRefused) {
    CFixedIntStack stack;
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(stack.Push(i * 10));
    fileimage::CFileImageMaker image;
    stack.Save(image);
    CFixedIntStack loaded;
    // Reads straight from the maker's data, so the image has to stay alive until the load is
    // finished.
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(loaded.Load(reader));
    ASSERT_EQ(loaded.GetDepth(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(loaded.At(i), i * 10);

    // Raw words of an image, the depth first and then that many values from the bottom up.
    struct SCase {
        const char* name;
        std::vector<int32_t> words;
    };
    // The first image promises three values and holds two. The second gives a depth of 257 and
    // really has 257 values after it, so only the depth itself can be the reason for refusing it.
    // The last is empty and lacks even the depth.
    const SCase bad[] = {
        {"ends early", {3, 1, 2}},
        {"too deep", std::vector<int32_t>(258, 257)},
        {"negative depth", {-1}},
        {"no depth", {}},
    };
    for (const SCase& c : bad) {
        SCOPED_TRACE(c.name);
        fileimage::CFileImageMaker maker;
        for (int32_t word : c.words) maker.WriteInt32(word);
        fileimage::CFileImageAnalyser r(maker.GetData(), maker.GetSize());
        CFixedIntStack target;
        // An entry that must survive: a refused image may not leave the stack half loaded or
        // cleared.
        target.Push(99);
        EXPECT_FALSE(target.Load(r));
        EXPECT_EQ(target.GetDepth(), 1);
        EXPECT_EQ(target.Top(), 99);
    }

    CFixedIntStack full;
    for (int32_t i = 0; i < CFixedIntStack::kCapacity; ++i) ASSERT_TRUE(full.Push(i));
    // A full stack refuses the push instead of growing, unlike the machine's value stack.
    EXPECT_FALSE(full.Push(1));
    CFixedIntStack empty;
    int32_t value = 5;
    // A failed Pop leaves the caller's variable as it was, so the result has to be checked before
    // the value is used.
    EXPECT_FALSE(empty.Pop(value));
    EXPECT_EQ(value, 5);
}

}  // namespace
