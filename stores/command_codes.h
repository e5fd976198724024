// The numbers the program is driven by, named once: the action codes that
// the menus, the icon bar and the panel send to the main loop, and the
// tasks of the panel as its toggles number them (app_settings.task_index).
#pragma once

namespace varnok {

// Tasks of the panel, 1..kTaskCount.
inline constexpr int kTaskEnvelope = 1;
inline constexpr int kTaskPtFlash = 2;
inline constexpr int kTaskMultiphaseFlash = 3;
inline constexpr int kTaskBubblePoint = 4;
inline constexpr int kTaskDewPoint = 5;
inline constexpr int kTaskSwelling = 6;
inline constexpr int kTaskMmp = 7;
inline constexpr int kTaskMme = 8;
inline constexpr int kTaskDispersion = 9;
inline constexpr int kTaskSlimtube = 10;
inline constexpr int kTaskPvt = 11;
inline constexpr int kTaskViscosity = 12;

// Action codes. File menu and icon bar.
inline constexpr int kCmdExit = -1;
inline constexpr int kCmdAbout = 1;
inline constexpr int kCmdNewProject = 50;
inline constexpr int kCmdCharacterize = 51;
inline constexpr int kCmdOpenProject = 100;
inline constexpr int kCmdSaveProject = 150;
inline constexpr int kCmdSaveProjectAs = 155;
inline constexpr int kCmdCopy = 200;
inline constexpr int kCmdCloseProject = 250;
// Tools and Settings.
inline constexpr int kCmdClearLog = 274;
inline constexpr int kCmdSlimtubeConfig = 275;
inline constexpr int kCmdAddGas = 276;
inline constexpr int kCmdNormalizeFeed = 277;
inline constexpr int kCmdRemoveGas = 278;
inline constexpr int kCmdEnvelopeConfig = 279;
inline constexpr int kCmdDocumentationEn = 280;
inline constexpr int kCmdPvtExperiments = 281;
inline constexpr int kCmdVolumeTranslation = 282;
inline constexpr int kCmdViscositySettings = 283;
inline constexpr int kCmdUnits = 284;
inline constexpr int kCmdWebPage = 285;
inline constexpr int kCmdResTempPsat = 286;
inline constexpr int kCmdImportE300 = 287;
inline constexpr int kCmdExportE300 = 288;
inline constexpr int kCmdViscosityModel = 289;
inline constexpr int kCmdCpaParameters = 290;
inline constexpr int kCmdCpaCombiningRule = 291;
inline constexpr int kCmdHydrateType = 292;
inline constexpr int kCmdDocumentationCh = 293;
inline constexpr int kCmdPoreRadius = 294;
inline constexpr int kCmdLumpFluid = 301;
inline constexpr int kCmdStdConditions = 302;
inline constexpr int kCmdPvtExperimentsToo = 321;  // a second way into the PVT dialog
// The panel's grids, window and fields.
inline constexpr int kCmdKijCell = 998;
inline constexpr int kCmdCompNameCell = 999;
inline constexpr int kCmdOilCell = 1000;
inline constexpr int kCmdGasCell = 1001;
inline constexpr int kCmdResize = 1200;
inline constexpr int kCmdTabChange = 1234;
inline constexpr int kCmdEosList = 1950;
inline constexpr int kCmdComponentCount = 2000;
inline constexpr int kCmdPoreRadiusEntry = 2350;
inline constexpr int kCmdTemperatureEntry = 2400;
inline constexpr int kCmdTemperatureUnit = 2500;
inline constexpr int kCmdPressureEntry = 2550;
inline constexpr int kCmdPressureUnit = 2600;
// Run.
inline constexpr int kCmdProcessTask = 7001;
inline constexpr int kCmdSimulateExperiments = 7002;
inline constexpr int kCmdTaskSettings = 7500;  // right click on a task toggle
inline constexpr int kCmdTaskToggle = 8000;    // + the task number
inline constexpr int kCmdRecentFile = 9000;    // 9000..9003
// The results log: a tree entry is selected at kCmdLogEntry + its code's
// entry, shown at kCmdShowLogEntry + the same.
inline constexpr int kCmdLogEntry = 10000;
inline constexpr int kCmdShowLogEntry = 11000;
inline constexpr int kCmdViewLog = 12001;
inline constexpr int kCmdRenameLog = 12002;
inline constexpr int kCmdDeleteLogEntry = 12003;
// Experiments.
inline constexpr int kCmdExpTreeEntry = 14000;  // 14001..14499
inline constexpr int kCmdAddExperiment = 20001;
inline constexpr int kCmdEditExperiment = 20002;
inline constexpr int kCmdDeleteExperiment = 20003;
inline constexpr int kCmdClearGraphics = 20004;
// Regression.
inline constexpr int kCmdRegressionParameters = 24000;
inline constexpr int kCmdRegressionStrategy = 24500;
inline constexpr int kCmdRegressionWeights = 24600;
inline constexpr int kCmdMatchPsat = 25000;
inline constexpr int kCmdRegressSelected = 26000;

}  // namespace varnok
