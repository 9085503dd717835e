@echo off
rem Runs the whole nightly job of tly on a copy of the example BBS, as
rem examples/run-example.sh does in the sources: the maintenance of every
rem catalogue (tly32 -i), then the counting of the logs with the top-download
rem list (-m -b), then the plain bulletin and the web page with its JSON list.
rem Double-click it in the folder the zip was unpacked into, or run it there
rem from a command prompt. Running it again starts on a fresh copy.
rem
rem The example's paths name drive C: (C:\MAX\AREA.DAT in tly.cfg and in the
rem area file). The copy goes to the folder tly-example beside this file (to
rem %TEMP%\tly-example when this folder cannot be written), and TLY_DRIVE_C
rem names that folder for these runs only: tly32 opens C:\MAX\AREA.DAT as
rem tly-example\MAX\AREA.DAT and leaves the real drive C: alone.
setlocal EnableExtensions DisableDelayedExpansion
set "here=%~dp0"
set "status=0"
if not exist "%here%tly32.exe" goto not_unpacked
if not exist "%here%examples\bbs\tly.cfg" goto not_unpacked

set "out=%here%tly-example"
call :fresh_copy
if errorlevel 1 (
  set "out=%TEMP%\tly-example"
  call :fresh_copy
)
if errorlevel 1 goto no_copy

set "TLY_DRIVE_C=%out%"
cd /d "%out%"
rem The exit status is the last job's value (1 for -i and -b), so it is shown
rem rather than taken for a failure.
call :run_tly -i
call :run_tly -m -b
call :run_tly -cbulletin.cfg -b
call :run_tly -cweb.cfg -b

echo.
for %%P in ("%out%") do echo Results under %%~P:
echo   MAX\BESTDL.MEC      top-download list for the BBS (display-file source)
echo   MAX\BESTFULL.MEC    the same over all areas
echo   MAX\BULLETIN.TXT    plain ASCII bulletin
echo   MAX\top.html        web page with a bar per file
echo   MAX\top.json        the downloads of the last 7 days, as JSON
echo   FILES\*\FILES.BBS   catalogues with their counters (backups: FILESFILES.SAV)
echo   MAX\LOG\TLY.LOG     the program's log; MAX\LOG\DLSTATS.LOG the downloads
goto end

:not_unpacked
echo run-example.cmd needs the files of the zip beside it (tly32.exe, the
echo folder examples\bbs): unpack the whole zip ("Extract All") and run
echo run-example.cmd in the unpacked folder.
set "status=1"
goto end

:no_copy
echo The example could not be copied to a folder of its own, beside
echo run-example.cmd or in %%TEMP%%.
set "status=1"
goto end

rem A fresh copy of examples\bbs in %out%; errorlevel 1 when it cannot be made.
:fresh_copy
if exist "%out%\" rmdir /s /q "%out%"
if exist "%out%\" exit /b 1
mkdir "%out%" 2>nul
if not exist "%out%\" exit /b 1
xcopy "%here%examples\bbs" "%out%\" /e /i /q /y >nul 2>&1
if not exist "%out%\tly.cfg" exit /b 1
exit /b 0

:run_tly
echo == tly32 %*
"%here%tly32.exe" %*
echo == exit status %errorlevel%
exit /b 0

rem Double-clicked (Explorer starts cmd.exe /c ""...\run-example.cmd" "), the
rem window would close at once: wait for a key then.
:end
set "cmdline=%cmdcmdline%"
if not defined cmdline goto done
set "cmdline=%cmdline:"=#%"
if /i not "%cmdline:/c ##=%"=="%cmdline%" pause
:done
exit /b %status%
