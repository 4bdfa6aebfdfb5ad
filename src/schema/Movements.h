#pragma once
// Movement types of bill rows (MDocumentDetail.MovementId, MMovement.MovementId).
enum TMovement : int {
  mvNone = 0,
  mvReceipt = 101,
  mvDeptIssue = 201,
  mvDeptReturn = 202,
  mvProjectIssue = 261,
  mvProjectReturn = 262,
  mvTransfer = 311,
  mvScrapIssue = 551,
  mvSalesIssue = 601,
  mvCountSurplus = 701,
  mvCountShortage = 702,
};
