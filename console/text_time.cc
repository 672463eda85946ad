/*
 * Gathers the lines that fit first, then sizes the form to them, so that it covers only the block
 * of text and not the window. Each shorter line is centred within that block. With no line at all
 * the form has no rows, but still an exit position.
 */
#include "console/text_time.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/picture_parts.h"

namespace zendrivo::console {

FormCells TextTime(const Cells& cells, std::string_view time, int rows, int columns) {
  std::vector<std::string> lines;
  if (!time.empty()) lines.emplace_back(time.substr(0, static_cast<std::size_t>(columns)));
  const PictureText line = DateLine(cells);
  const PictureText alone = DateAlone(cells);
  // In a window of one row the time takes the only row; with an empty time the date may have it.
  if (static_cast<int>(lines.size()) < rows) {
    if (static_cast<int>(line.text.size()) <= columns) {
      lines.push_back(line.text);
    } else if (static_cast<int>(alone.text.size()) <= columns) {
      lines.push_back(alone.text);
    }
  }
  std::size_t width = 0;
  for (const std::string& text : lines) width = std::max(width, text.size());
  const int height = static_cast<int>(lines.size());
  FormCells form =
      FormCells::Blank(std::max(0, (rows - height) / 2), (columns - static_cast<int>(width)) / 2,
                       height, static_cast<int>(width), GroundAttribute(cells));
  for (int row = 0; row < height; ++row) {
    const std::string& text = lines[static_cast<std::size_t>(row)];
    form.Write(row, (static_cast<int>(width) - static_cast<int>(text.size())) / 2, text,
               line.attribute);
  }
  // Without the limit, one line in a one-row window would put the exit on row 2, outside the
  // window.
  form.exit = WindowPosition{std::min(rows, form.top + height + 1), form.left + 1};
  return form;
}

}  // namespace zendrivo::console
