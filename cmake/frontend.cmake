# The pages (frontend/): their unit tests under jsdom and one browser test of the
# built pages in Debian's Chromium. `scripts/setup` installs the npm packages.
find_program(ZARVO_NPM npm)
if(NOT ZARVO_NPM)
  message(WARNING "npm not found: the frontend tests are not registered")
  return()
endif()

set(ZARVO_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/frontend)
add_test(NAME frontend_unit
  COMMAND ${ZARVO_NPM} run --silent test:unit
  WORKING_DIRECTORY ${ZARVO_FRONTEND_DIR})
add_test(NAME frontend_browser
  COMMAND ${ZARVO_NPM} run --silent test:browser
  WORKING_DIRECTORY ${ZARVO_FRONTEND_DIR})
set_tests_properties(frontend_unit frontend_browser PROPERTIES LABELS frontend TIMEOUT 300)
