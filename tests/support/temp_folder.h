// A fresh, empty folder for one test under the prefix's temp folder, removed at scope end.
#pragma once

#include <map>
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
    std::wstring path_;
};

// Test helpers over real files.
std::string read_file_or(const std::wstring& path, const std::string& fallback = "<missing>");
void write_file(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);

// Every file and folder below `folder` as "relative\path" -> content ("<dir>" for folders).
std::map<std::string, std::string> list_tree(const std::wstring& folder);
