# SDCC, which builds the token-side SDK and the token programs: KV_SDCC and KV_SDAR, empty
# (false) when it is not installed. The main job (examples/main_job/run_demo.sh) and the
# manuals' commands call `sdcc` by name, so configuring says at once when it is missing or
# not on PATH, rather than the main job after its whole build.
include_guard(GLOBAL)
find_program(KV_SDCC sdcc)
find_program(KV_SDAR sdar)
find_program(KV_SDCC_ON_PATH sdcc NO_CACHE NO_PACKAGE_ROOT_PATH NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH
             NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
if(NOT KV_SDCC OR NOT KV_SDAR)
  message(WARNING "SDCC (sdcc and sdar) is not installed: the token-side SDK and the token programs are not "
                  "built, and scripts/main-job.sh cannot build its token program. Install the package sdcc "
                  "(scripts/install-deps.sh).")
elseif(NOT KV_SDCC_ON_PATH)
  message(WARNING "sdcc is not on PATH (the build uses ${KV_SDCC}), but scripts/main-job.sh and the manuals' "
                  "commands call it by name: add its folder to PATH.")
endif()
