// Polls the controller for its state and shows it on the start page.
function refreshStatus() {
  var request = new XMLHttpRequest();
  request.onload = function () {
    document.getElementById("status").textContent = request.responseText;
  };
  request.open("GET", "status.cgi");
  request.send();
}
window.onload = function () {
  refreshStatus();
  setInterval(refreshStatus, 5000);
};
