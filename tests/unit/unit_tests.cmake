# The unit tests every build runs, on POSIX and on Windows alike: the pure
# core, the clock, the Windows console's translations. Each platform's
# build adds the tests of its own layer to these.
set(ZENDRIVO_UNIT_TESTS
  capabilities_test.cc
  clock_loop_test.cc
  clock_services_test.cc
  command_line_test.cc
  console_cells_test.cc
  console_font_test.cc
  console_model_test.cc
  decoration_test.cc
  drawing_test.cc
  frame_bytes_test.cc
  forms_test.cc
  frame_encoder_test.cc
  glyphs_test.cc
  half_size_test.cc
  mending_test.cc
  key_decoder_test.cc
  key_events_test.cc
  presentation_test.cc
  program_test.cc
  run_model_test.cc
  scaled_picture_test.cc
  screen_test.cc
  text_time_test.cc
  time_strings_test.cc
  window_drawing_test.cc
  window_fit_test.cc
  picture.cc
)
list(TRANSFORM ZENDRIVO_UNIT_TESTS PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(ZENDRIVO_UNIT_TEST_LIBRARIES zendrivo_clock zendrivo_windows_translations
  zendrivo_clock_picture zendrivo_terminal_model GTest::gtest GTest::gtest_main)
