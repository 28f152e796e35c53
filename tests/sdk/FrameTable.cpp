// Reading frames.csv by its header's column names, so that the columns' order is free.
#include "FrameTable.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Turns comma-separated lines into rows, either as text by column name or as typed FrameRow
// values. Both readers split the header first and then each line; ReadFrameColumns insists on
// equal field counts, while ReadFrameTable looks up just the columns it needs through a RowReader.
// Fields are cut at every comma, quoted or not, and an empty field after the last comma is
// dropped: "a,,b" gives three fields, "a,b," two.
std::vector<std::string> Split(const std::string& sLine)
{
    std::vector<std::string> fields;
    std::istringstream in(sLine);
    std::string sField;
    while (std::getline(in, sField, ','))
        fields.push_back(sField);
    return fields;
}

// Holds references to the column map and the fields, so both must outlive it; one reader serves
// one line, since its completeness flag is never set back.
class RowReader
{
public:
    RowReader(const std::map<std::string, size_t>& columns, const std::vector<std::string>& fields)
        : m_columns(columns), m_fields(fields), m_bComplete(true)
    {
    }

    const char* Field(const char* pszColumn)
    {
        const auto column = m_columns.find(pszColumn);
        // A column the header lacks, or one past the end of a short line, clears the flag and
        // yields "0", so the conversions still get a valid string and the whole row is filled
        // before IsComplete is asked.
        if (column == m_columns.end() || column->second >= m_fields.size())
        {
            m_bComplete = false;
            return "0";
        }
        return m_fields[column->second].c_str();
    }
    int Int(const char* pszColumn) { return std::atoi(Field(pszColumn)); }
    float Float(const char* pszColumn) { return std::strtof(Field(pszColumn), nullptr); }
    bool IsComplete() const { return m_bComplete; }

private:
    const std::map<std::string, size_t>& m_columns;
    const std::vector<std::string>& m_fields;
    bool m_bComplete;
};

FrameRow ReadRow(RowReader& reader)
{
    FrameRow row;
    row.nClip = reader.Int("clip");
    row.nFrame = reader.Int("frame");
    row.blur = {reader.Float("GaussianBlur.sigma"), reader.Int("GaussianBlur.radius")};
    row.grade = {reader.Float("ColourGrade.exposure"),
                 reader.Float("ColourGrade.contrast"),
                 reader.Float("ColourGrade.saturation"),
                 {reader.Float("ColourGrade.tint_r"), reader.Float("ColourGrade.tint_g"), reader.Float("ColourGrade.tint_b")},
                 reader.Float("ColourGrade.vignette")};
    return row;
}
} // namespace

bool ReadFrameColumns(const std::string& sPath, std::vector<std::map<std::string, std::string>>& rows)
{
    std::ifstream in(sPath);
    std::string sLine;
    if (!std::getline(in, sLine))
        return false;
    const std::vector<std::string> header = Split(sLine);
    while (std::getline(in, sLine))
    {
        // With a comma after the last field, every field, an empty last one too, ends in one.
        const std::vector<std::string> fields = Split(sLine + ",");
        if (fields.size() != header.size())
            return false;
        rows.emplace_back();
        for (size_t i = 0; i < header.size(); ++i)
            rows.back()[header[i]] = fields[i];
    }
    return true;
}

bool ReadFrameTable(const std::string& sPath, std::vector<FrameRow>& rows)
{
    std::ifstream in(sPath);
    std::string sLine;
    if (!std::getline(in, sLine))
        return false;
    std::map<std::string, size_t> columns;
    const std::vector<std::string> header = Split(sLine);
    for (size_t i = 0; i < header.size(); ++i)
        columns[header[i]] = i;
    while (std::getline(in, sLine))
    {
        const std::vector<std::string> fields = Split(sLine);
        RowReader reader(columns, fields);
        // The row is added before the check, so when an incomplete line ends the reading with
        // false, its row is the last one in rows.
        rows.push_back(ReadRow(reader));
        if (!reader.IsComplete())
            return false;
    }
    return true;
}
