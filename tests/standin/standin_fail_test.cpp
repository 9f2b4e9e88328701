// Each fail point of the stand-in runtime, the loader without the export, and QueryInterface
// along every chain.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "standin_driver.h"

namespace {

// Returns whatever the call left in out, with the reference that a successful call adds, so the
// caller must release a non-null result. out starts as the invalid pointer 1: a failing
// QueryInterface that did not write null would give back 1, and the comparisons with nullptr would
// notice.
template <typename T>
T* query(IUnknown* object, REFIID iid, HRESULT* hr = nullptr) {
    void* out = reinterpret_cast<void*>(1);
    const HRESULT result = object->QueryInterface(iid, &out);
    if (hr != nullptr) {
        *hr = result;
    }
    return static_cast<T*>(out);
}

TEST(StandInFail, LoaderWithoutTheExport) {
    HMODULE module = LoadLibraryW(standin_dll(L"WebView2Loader_noexport.dll").c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions"), nullptr);
    FreeLibrary(module);
    // The complete loader must still give its export after the other one was loaded and freed.
    EXPECT_NE(standin_export(), nullptr);
}

// Failure can come at three stages. The call itself fails and the handler is never invoked; the
// call succeeds and the handler gets the error; or everything reports success but the object is
// null. A point without a value, such as env_now, fails with E_FAIL. The stage also decides who
// drops the last handler reference: the test when the call fails, otherwise the runtime after its
// callback.
TEST(StandInFail, EnvironmentCreation) {
    struct Case {
        const char* fail;
        HRESULT immediate;
        int invoked;
        HRESULT code;
        const char* freed;  // who released the handler last
    };
    const Case cases[] = {
        {"env_now=0x80070002", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 0, S_OK, "by=launcher"},
        {"env_now", E_FAIL, 0, S_OK, "by=launcher"},
        {"env_handler=0x80004004", S_OK, 1, E_ABORT, "by=runtime"},
        {"env_null", S_OK, 1, S_OK, "by=runtime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        StandInRun run(c.fail);
        Completion completion;
        EXPECT_EQ(run.create_environment(completion), c.immediate);
        // A failed call was not pumped at all, so these rounds are what would bring out a callback
        // that should not come; after a successful one they would bring out a second callback.
        pump_briefly();
        EXPECT_EQ(completion.invoked, c.invoked);
        EXPECT_EQ(completion.code, c.code);
        EXPECT_EQ(completion.result, nullptr);
        const std::vector<std::string> lines = run.transcript();
        EXPECT_EQ(count_lines(lines, "freed EnvironmentCompleted#"), 1);
        EXPECT_GE(find_line(lines, std::string("freed EnvironmentCompleted#1 ") + c.freed), 0);
        // The transcript names the point without its value, so "env_now=0x80070002" is cut at the
        // equals sign to "env_now".
        EXPECT_GE(find_line(lines, std::string("fail ") + std::string(c.fail).substr(0, std::string(c.fail).find('='))), 0);
    }
}

TEST(StandInFail, ControllerCreation) {
    struct Case {
        const char* fail;
        HRESULT immediate;
        int invoked;
        HRESULT code;
        const char* freed;
    };
    const Case cases[] = {
        {"controller_now=0x8007000E", E_OUTOFMEMORY, 0, S_OK, "by=launcher"},
        {"controller_handler=0x80004005", S_OK, 1, E_FAIL, "by=runtime"},
        {"controller_null", S_OK, 1, S_OK, "by=runtime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        StandInRun run(c.fail);
        ICoreWebView2Environment* environment = run.create_environment();
        ASSERT_NE(environment, nullptr);
        Completion completion;
        EXPECT_EQ(run.create_controller(environment, completion), c.immediate);
        pump_briefly();
        EXPECT_EQ(completion.invoked, c.invoked);
        EXPECT_EQ(completion.code, c.code);
        EXPECT_EQ(completion.result, nullptr);
        // A failed creation must not leave its child window in the parent.
        EXPECT_EQ(FindWindowExW(run.parent, nullptr, L"VarnholtStandInWebView", nullptr), nullptr);
        // The environment is released before the transcript is read, because its destruction is
        // one of the lines expected there. A reference kept by the failed controller creation
        // would hold that line back.
        environment->Release();
        const std::vector<std::string> lines = run.transcript();
        EXPECT_EQ(count_lines(lines, "freed ControllerCompleted#"), 1);
        EXPECT_GE(find_line(lines, std::string("freed ControllerCompleted#1 ") + c.freed), 0);
        EXPECT_GE(find_line(lines, "Environment destroyed"), 0);
    }
}

// A controller and its web view from a run with the given fail points.
struct Opened {
    // Either pointer may stay null, so a test has to check controller before using it.
    explicit Opened(StandInRun& run) {
        environment = run.create_environment();
        if (environment != nullptr) {
            controller = run.create_controller(environment);
        }
    }
    // The controller is closed before its last reference goes, and the environment is released
    // after it. An Opened must be declared after its StandInRun: locals are destroyed in reverse
    // order, so the parent window then still exists here.
    ~Opened() {
        if (controller != nullptr) {
            controller->Close();
            controller->Release();
        }
        if (environment != nullptr) {
            environment->Release();
        }
    }
    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
};

TEST(StandInFail, WebViewSettingsProfileResponseAndClearing) {
    {
        // The two web view points get runs of their own, since the remaining checks need a working
        // web view.
        StandInRun run("get_webview=0x80004005");
        Opened opened(run);
        ASSERT_NE(opened.controller, nullptr);
        // The invalid start value shows that the failing call writes null instead of leaving the
        // pointer alone.
        ICoreWebView2* webview = reinterpret_cast<ICoreWebView2*>(1);
        EXPECT_EQ(opened.controller->get_CoreWebView2(&webview), E_FAIL);
        EXPECT_EQ(webview, nullptr);
    }
    {
        StandInRun run("webview_null");
        Opened opened(run);
        ASSERT_NE(opened.controller, nullptr);
        ICoreWebView2* webview = reinterpret_cast<ICoreWebView2*>(1);
        // Success with a null object: the result code alone does not tell a caller that there is a
        // web view.
        EXPECT_EQ(opened.controller->get_CoreWebView2(&webview), S_OK);
        EXPECT_EQ(webview, nullptr);
    }
    // Several points are joined by commas. They hit separate calls, so each one can be checked in
    // the same run.
    StandInRun run("get_settings,add_script=0x80070057,create_response=0x8007000E,clear_now");
    Opened opened(run);
    ASSERT_NE(opened.controller, nullptr);
    ICoreWebView2* webview = nullptr;
    ASSERT_EQ(opened.controller->get_CoreWebView2(&webview), S_OK);
    ICoreWebView2Settings* settings = reinterpret_cast<ICoreWebView2Settings*>(1);
    EXPECT_EQ(webview->get_Settings(&settings), E_FAIL);
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(webview->AddScriptToExecuteOnDocumentCreated(L"1;", nullptr), E_INVALIDARG);

    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>("x"), 1);
    ICoreWebView2WebResourceResponse* response = reinterpret_cast<ICoreWebView2WebResourceResponse*>(1);
    EXPECT_EQ(opened.environment->CreateWebResourceResponse(stream, 200, L"OK", L"", &response), E_OUTOFMEMORY);
    EXPECT_EQ(response, nullptr);
    stream->Release();

    // get_Profile is reached through ICoreWebView2_13 and ClearBrowsingData through
    // ICoreWebView2Profile2, hence the two queries. Each adds a reference that is released further
    // down.
    auto* webview13 = query<ICoreWebView2_13>(webview, IID_ICoreWebView2_13);
    ASSERT_NE(webview13, nullptr);
    ICoreWebView2Profile* profile = nullptr;
    ASSERT_EQ(webview13->get_Profile(&profile), S_OK);
    auto* profile2 = query<ICoreWebView2Profile2>(profile, IID_ICoreWebView2Profile2);
    ASSERT_NE(profile2, nullptr);
    Completion completion;
    auto* handler = new TestClearHandler(completion);
    EXPECT_EQ(profile2->ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_SITE, handler), E_FAIL);
    // The refused call must not have kept the handler, so this release is the last one and the
    // transcript names the launcher.
    handler->Release();
    pump_briefly();
    EXPECT_EQ(completion.invoked, 0);
    const std::vector<std::string> lines = run.transcript();
    EXPECT_EQ(count_lines(lines, "freed ClearBrowsingDataCompleted#1 by=launcher"), 1);
    for (const char* point : {"get_settings", "add_script", "create_response", "clear_now"}) {
        // The text after the name makes the match end at the full point name, and the count shows
        // that each point was hit exactly once.
        EXPECT_EQ(count_lines(lines, std::string("fail ") + point + " hr="), 1) << point;
    }
    profile2->Release();
    profile->Release();
    webview13->Release();
    webview->Release();

    // The environment variables belong to the process, so this run replaces the settings of the
    // first one, whose transcript has already been read. The pointer variables are free for reuse
    // because their references were released above.
    StandInRun failingProfile("get_profile");
    Opened second(failingProfile);
    ASSERT_NE(second.controller, nullptr);
    ASSERT_EQ(second.controller->get_CoreWebView2(&webview), S_OK);
    webview13 = query<ICoreWebView2_13>(webview, IID_ICoreWebView2_13);
    ASSERT_NE(webview13, nullptr);
    profile = reinterpret_cast<ICoreWebView2Profile*>(1);
    EXPECT_EQ(webview13->get_Profile(&profile), E_FAIL);
    EXPECT_EQ(profile, nullptr);
    webview13->Release();
    webview->Release();
}

// Every object of one run and the identifiers it answers.
struct ChainCase {
    // Has to equal a name in the objects list of check_chains, since the two tables are joined by
    // this text.
    const char* object;
    const IID* iid;
    const char* missingPoint;  // the fail point that takes this interface away, or null
};

const ChainCase kChains[] = {
    {"controller", &IID_ICoreWebView2Controller, nullptr},
    {"controller", &IID_ICoreWebView2Controller2, "no_controller2"},
    {"webview", &IID_ICoreWebView2, nullptr},
    {"webview", &IID_ICoreWebView2_8, "no_webview8"},
    {"webview", &IID_ICoreWebView2_13, "no_webview13"},
    {"settings", &IID_ICoreWebView2Settings, nullptr},
    {"settings", &IID_ICoreWebView2Settings3, "no_settings3"},
    {"profile", &IID_ICoreWebView2Profile, nullptr},
    {"profile", &IID_ICoreWebView2Profile2, "no_profile2"},
    {"environment", &IID_ICoreWebView2Environment, nullptr},
};

// Runs the same queries on every object under the given fail points. Each identifier must either
// answer with the object's own pointer or, when its point is in the list, fail with E_NOINTERFACE
// and null.
void check_chains(const std::string& fail) {
    SCOPED_TRACE("fail=" + fail);
    StandInRun run(fail);
    Opened opened(run);
    ASSERT_NE(opened.controller, nullptr);
    ICoreWebView2* webview = nullptr;
    ASSERT_EQ(opened.controller->get_CoreWebView2(&webview), S_OK);
    ICoreWebView2Settings* settings = nullptr;
    ASSERT_EQ(webview->get_Settings(&settings), S_OK);
    // The profile comes through ICoreWebView2_13, so it is skipped when that is taken away.
    ICoreWebView2Profile* profile = nullptr;
    if (auto* webview13 = query<ICoreWebView2_13>(webview, IID_ICoreWebView2_13)) {
        webview13->get_Profile(&profile);
        webview13->Release();
    }
    const struct {
        const char* name;
        IUnknown* object;
    } objects[] = {{"controller", opened.controller}, {"webview", webview}, {"settings", settings},
                   {"profile", profile}, {"environment", opened.environment}};
    for (const auto& o : objects) {
        if (o.object == nullptr) {
            // A null object is accepted only when the point that cuts off the profile was
            // requested; otherwise the test fails here instead of silently skipping the object.
            EXPECT_NE(fail.find("no_webview13"), std::string::npos) << o.name;
            continue;
        }
        SCOPED_TRACE(o.name);
        EXPECT_EQ(query<IUnknown>(o.object, IID_IUnknown), o.object);
        // Gives back the reference that the query in the comparison above added.
        o.object->Release();
        EXPECT_EQ(o.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        HRESULT hr = S_OK;
        // None of these objects is a resource request, so this is the case of a valid identifier
        // that does not fit the object.
        EXPECT_EQ(query<IUnknown>(o.object, IID_ICoreWebView2WebResourceRequest, &hr), nullptr);
        EXPECT_EQ(hr, E_NOINTERFACE);
        for (const ChainCase& c : kChains) {
            if (std::string(c.object) != o.name) {
                continue;
            }
            // A plain substring search is enough because no point name in the table is contained
            // in another.
            const bool missing = c.missingPoint != nullptr && fail.find(c.missingPoint) != std::string::npos;
            IUnknown* answer = query<IUnknown>(o.object, *c.iid, &hr);
            if (missing) {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(answer, nullptr);
            } else {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(answer, o.object);  // one pointer for the whole chain
                // Only a successful query added a reference, so the other branch has nothing to
                // release.
                answer->Release();
            }
        }
    }
    if (profile != nullptr) {
        profile->Release();
    }
    settings->Release();
    webview->Release();
}

TEST(StandInFail, QueryInterfaceAlongEachChain) {
    check_chains("");
    // no_webview13 is missing from this list because it would also remove the way to the profile,
    // and no_profile2 could then not be checked. It gets the separate run below, where
    // ICoreWebView2_8 must still answer.
    check_chains("no_controller2,no_webview8,no_settings3,no_profile2");
    check_chains("no_webview13");
}

}  // namespace
